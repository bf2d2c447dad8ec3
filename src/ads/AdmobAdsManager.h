#pragma once
// The ad mediation manager: the one ad service of the game, a singleton that survives scene
// loads. It initialises the ads SDK, preloads formats for the adapters that report ready and
// runs every slot along its tiers: banners at four slots, interstitials, rewarded videos,
// rewarded interstitials and app-open ads. SDK callbacks arrive on the SDK's thread and are
// handed to the main thread before anything here runs.
#include <memory>
#include <optional>
#include <string>

#include "ads/ADMobID.h"
#include "ads/AdmobEvents.h"
#include "ads/FallbackEvent.h"
#include "ads/Handler.h"
#include "platform/ads/ads_sdk.h"
#include "progress/carried.h"

namespace slog {

// The fallback events' callback types: each is a retry bound to the manager.
using InterstitialVesta = FallbackEvent::Callback;
using SmallBannerFirstHighEcpm = FallbackEvent::Callback;
using SmallBannerFirstMediumEcpm = FallbackEvent::Callback;
using SmallFirstBannerLow = FallbackEvent::Callback;
using SmallBanner2ndHighEcpm = FallbackEvent::Callback;
using SmallBanner2ndMediumEcpm = FallbackEvent::Callback;
using SmallBannr2ndLowEcmp = FallbackEvent::Callback;
using SmallBannerThirdHighEcpm = FallbackEvent::Callback;
using SmallBannerThirdMediumEcpm = FallbackEvent::Callback;
using SmallThirdBannerLow = FallbackEvent::Callback;
using MediumBannerHighECPM = FallbackEvent::Callback;
using MediumBannerMediumECPM = FallbackEvent::Callback;
using MediumBannerLowECPM = FallbackEvent::Callback;
using RewardVideoVesta = FallbackEvent::Callback;

// Every process-wide event gets a public subscribe (`add_`) and unsubscribe (`remove_`).
#define SLOG_FALLBACK_EVENT(name, type)                     \
    static void add_##name(Runtime& rt, type c) {           \
        statics(rt).name.subscribe(std::move(c));           \
    }                                                       \
    static void remove_##name(Runtime& rt, const type& c) { \
        statics(rt).name.unsubscribe(c);                    \
    }

class AdmobAdsManager final : public Cloneable<AdmobAdsManager, Handler>, public AdsMediation {
  public:
    static void describe(ClassBuilder<AdmobAdsManager>& b);

    // The process-wide ("static") values; they start as given here with every new process and
    // nothing restores them, so a tier switched off stays off.
    struct Statics {
        Ref<AdmobAdsManager> Instance;
        bool isSmallBannerLoadedFirst = false;
        bool isSmallBannerLoadedSecond = false;
        bool isSmallBannerLoadedThird = false;
        bool isMediumBannerLoaded = false;
        FallbackEvent Int_Vesta;
        bool Interstitial_HighEcpm = true;
        bool VestaAds = false;
        FallbackEvent First_Small_Banner_High_Ecpm, First_Small_Banner_Medium_Ecpm,
            First_Small_Banner_Low_Ecpm;
        bool FirstBanner_High_Ecpm = true, FirstBanner_Medium_Ecpm = false,
             FirstBanner_Low_Ecpm = false;
        FallbackEvent Second_Small_banner_High_Ecpm, Second_Small_banner_Medium_Ecpm,
            Second_Small_banner_Low_Ecpm;
        bool SecondBanner_High_Ecpm = true, SecondBanner_Medium_Ecpm = false,
             SecondBanner_Low_Ecpm = false;
        FallbackEvent Third_Small_Banner_High_Ecpm, Third_Small_Banner_Medium_Ecpm,
            Third_Small_Banner_Low_Ecpm;
        bool ThirdBanner_High_Ecpm = true, ThirdBanner_Medium_Ecpm = false,
             ThirdBanner_Low_Ecpm = false;
        bool Logs = false;
        FallbackEvent MediumbannerHighEcpm, MediumbannerMediumEcpm, MediumbannerLowEcpm;
        bool MediumBanner_High_Ecpm = true, MediumBanner_Medium_Ecpm = false,
             MediumBanner_Low_Ecpm = false;
        RewardUserDelegate NotifyReward;  // declared; nothing uses it
        FallbackEvent RewardVideo_Vesta;
        bool RewardVideo_High_Ecpm = true;
        bool VestaRewarded = false;
    };
    static Statics& statics(Runtime& rt) { return rt.global<Statics>(); }
    // The singleton when it is set and alive.
    static AdmobAdsManager* instance(Runtime& rt) {
        auto& r = statics(rt).Instance;
        return r.present() ? r.raw() : nullptr;
    }

    SLOG_FALLBACK_EVENT(Int_Vesta, InterstitialVesta)
    SLOG_FALLBACK_EVENT(First_Small_Banner_High_Ecpm, SmallBannerFirstHighEcpm)
    SLOG_FALLBACK_EVENT(First_Small_Banner_Medium_Ecpm, SmallBannerFirstMediumEcpm)
    SLOG_FALLBACK_EVENT(First_Small_Banner_Low_Ecpm, SmallFirstBannerLow)
    SLOG_FALLBACK_EVENT(Second_Small_banner_High_Ecpm, SmallBanner2ndHighEcpm)
    SLOG_FALLBACK_EVENT(Second_Small_banner_Medium_Ecpm, SmallBanner2ndMediumEcpm)
    SLOG_FALLBACK_EVENT(Second_Small_banner_Low_Ecpm, SmallBannr2ndLowEcmp)
    SLOG_FALLBACK_EVENT(Third_Small_Banner_High_Ecpm, SmallBannerThirdHighEcpm)
    SLOG_FALLBACK_EVENT(Third_Small_Banner_Medium_Ecpm, SmallBannerThirdMediumEcpm)
    SLOG_FALLBACK_EVENT(Third_Small_Banner_Low_Ecpm, SmallThirdBannerLow)
    SLOG_FALLBACK_EVENT(MediumbannerHighEcpm, MediumBannerHighECPM)
    SLOG_FALLBACK_EVENT(MediumbannerMediumEcpm, MediumBannerMediumECPM)
    SLOG_FALLBACK_EVENT(MediumbannerLowEcpm, MediumBannerLowECPM)
    SLOG_FALLBACK_EVENT(RewardVideo_Vesta, RewardVideoVesta)

    // ---- records (from the settings file's "ads" section, applied at creation)
    ADMobID AndroidAdmob_ID;
    ADMobID IosAndroid_ID;  // no operation selects it
    ADMobID TestAdmob_ID;
    const ADMobID* ADMOB_ID = &unset_id_;  // the active record, chosen at creation

    // ---- handles and views of the ads SDK; the manager owns them
    std::shared_ptr<ads::InterstitialAd> Interstitial_High_Ecpm;
    std::shared_ptr<ads::BannerView> SmallBanner_L_Low_ECPM, SmallBanner_L_Medium_Ecpm;  // unused
    std::shared_ptr<ads::BannerView> SmallBanner_L_High_Ecpm;
    std::shared_ptr<ads::BannerView> SmallBanner_R_Low_ECPM, SmallBanner_R_Medium_Ecpm;  // unused
    std::shared_ptr<ads::BannerView> SmallBanner_R_High_Ecpm;
    std::shared_ptr<ads::BannerView> SmallBannerBottom_L_Low_ECPM;  // unused
    std::shared_ptr<ads::BannerView> SmallBannerBottom_L_Medium_Ecpm;
    std::shared_ptr<ads::BannerView> SmallBannerBottom_L_High_Ecpm;
    std::shared_ptr<ads::BannerView> MediumBannerHighEcpm;
    std::shared_ptr<ads::BannerView> MediumBannerMediumEcpm, MediumBannerLowEcpm;  // unused
    std::shared_ptr<ads::RewardedAd> rewardBasedVideo;
    std::shared_ptr<ads::RewardedInterstitialAd> rewardedInterstitialAd;
    bool rewardedInterstitialHighECPMLoaded = false;

    // ---- lifecycle
    void awake() override;                         // start-up
    void start() override;                         // scene start: InitAdmob
    void on_app_pause(bool pauseStatus) override;  // the application focus step

    void InitializeallAds();
    void OnInitializationComplete();
    void OnVestaAdsAdLoaded(const std::string& adUnitId);
    void OnVestaAdsShowStart(const std::string& adUnitId);
    void OnVestaAdsShowClick(const std::string& adUnitId);

    // ---- Handler
    bool IsInterstitialAdReady() override;
    void ShowInterstitialAd() override;
    void LoadInterstitialAd() override;
    bool IsSmallFirstBannerReady() override;
    void Load_Left_SmallBanner() override;
    void Show_Left_SmallBanner() override;
    void Hide_Left_SmallBannerEvent() override;
    bool IsSecondBannerReady() override;
    void Load_Right_SmallBanner() override;
    void Show_Right_SmallBanner() override;
    void Hide_Right_SmallBannerEvent() override;
    bool IsSmallThirdBannerReady() override;
    void Load_Left_SmallBannerBottom() override;
    void Hide_Left_SmallBannerBottomEvent() override;
    void Show_Left_SmallBannerBottom() override;
    bool IsMediumBannerReady() override;
    void LoadMediumBanner() override;
    void ShowMediumBanner(BannerPosition pos) override;
    void HideMediumBannerEvent() override;
    bool IsRewardedAdReady() override;
    void LoadRewardedVideo() override;
    void ShowRewardedVideo(RewardUserDelegate _delegate) override;  // not supported
    void LoadRewardedInterstitial() override;
    void ShowRewardedInterstitialAd(RewardUserDelegate _delegate) override;  // not supported
    bool IsRewardedInterstitialAdReady() override;

    // ---- the manager's own operations
    void showmediumbanner() override;  // the medium banner at bottom-left
    void ShowMediumBanner(int pos);    // by BannerPosition value, for scripts and buttons
    void ShowRewardedVideo();
    void ShowRewarded(RewardUserDelegate _delegate);
    void ShowRewardedInterstitialAd();
    void OnCompleteRewards();
    void ShowAppOpenAdAdmob();

    bool is_admob_initialized() const { return isAdmobInitialized; }
    bool minimized_by_ad_show() const { return minimizedByAdShow; }
    const std::shared_ptr<ads::AppOpenAd>& app_open_ad() const { return appOpenAd; }

    // The text of the primary adapter marker: part of the SDK's own entry in the adapter map.
    std::string PrimaryAdapterMarker;

  private:
    // Hands one SDK callback to the main thread; it is dropped if the manager has gone by then.
    struct Post {
        Runtime* rt;
        Ref<AdmobAdsManager> self;
        template <class F>
        void operator()(F f) const {
            rt->post([self = self, f = std::move(f)]() mutable {
                if (self.present()) f(*self.raw());
            });
        }
    };
    Post post() { return Post{&runtime(), Ref<AdmobAdsManager>(this, object().life())}; }
    FallbackEvent::Callback retry(const char* op, void (AdmobAdsManager::*fn)());
    ads::AdsSdk& sdk();
    bool network() const;
    void apply_settings();

    void InitAdmob();
    void on_initialised(const ads::AdapterStatusMap& map);
    void MediationAdapterConsent(const std::string& AdapterClassname);

    void RegisterInterstitialHandlers_High(std::shared_ptr<ads::InterstitialAd> ad,
                                           std::optional<ads::AdError> error);
    void on_interstitial_opened();
    void release_interstitial();

    std::shared_ptr<ads::BannerView> new_banner(std::shared_ptr<ads::BannerView>& field,
                                                const std::string& unit, ads::AdSize size,
                                                ads::AdPosition pos);
    void BindSmallBannerFirstHighEcpm();
    void BindSmallBannerSecondHighEcpm();
    void BindSmallBannerThirdHighEcpm();
    void BindSmallBannerThirdMediumEcpm();
    void BindMediumBannerEvents_H_Ecpm();
    // Runs a show step; an error the SDK raises there is logged as "<prefix>: <text>".
    template <class F>
    void catching(const char* prefix, F&& f);

    void BindRewardedEvents_H_Ecpm(std::shared_ptr<ads::RewardedAd> ad,
                                   std::optional<ads::AdError> error);
    void adLoadCallbackHighECPM(std::shared_ptr<ads::RewardedInterstitialAd> ad,
                                std::optional<ads::AdError> error);
    void RequestAppOpenAd();
    void AppOpenCallbacks(const std::shared_ptr<ads::AppOpenAd>& ad);

    static const ADMobID unset_id_;
    bool isAdmobInitialized = false;
    std::shared_ptr<ads::AppOpenAd> appOpenAd;
    bool minimizedByAdShow = false;
    // The rewarded video on screen: kept alive until it closes, whatever the next load does.
    std::shared_ptr<ads::RewardedAd> rewarded_on_screen_;
};

#undef SLOG_FALLBACK_EVENT

}  // namespace slog
