#pragma once
// The game's abstract ad service. Screens, facades and the loading overlay talk to a Handler;
// the one implementation is the mediation manager (AdmobAdsManager).
#include <functional>
#include <stdexcept>
#include <string>

#include "ads/AdsLoadingStatus.h"
#include "ads/BannerPosition.h"
#include "platform/engine/class_desc.h"
#include "platform/engine/runtime.h"

namespace slog {

// What to run when the user has earned a reward.
using RewardUserDelegate = std::function<void()>;
// What to run when the loading overlay hands control back after an interstitial.
using AfterLoading = std::function<void()>;

class Handler : public Behaviour {
  public:
    // The process-wide load states; a relaunch (a new runtime) starts them afresh.
    struct Statics {
        AdsLoadingStatus rAdStatus = AdsLoadingStatus::NotLoaded;
        AdsLoadingStatus riAdStatus = AdsLoadingStatus::NotLoaded;
        AdsLoadingStatus iAdStatus = AdsLoadingStatus::NotLoaded;
        // The first and the third small banner share this one value.
        AdsLoadingStatus smallBannerStatus = AdsLoadingStatus::NotLoaded;
        AdsLoadingStatus small2ndBannerStatus = AdsLoadingStatus::NotLoaded;
        AdsLoadingStatus mediumBannerStatus = AdsLoadingStatus::NotLoaded;
    };
    static Statics& statics(Runtime& rt) { return rt.global<Statics>(); }

    bool EnableTestModeAds = false;
    bool DisableDebugLogs = true;
    Ref<Object> Loading;  // the loading overlay, carrying LoadingAds

    // The service's operations, in the order of its table.
    virtual bool IsInterstitialAdReady() = 0;
    virtual void ShowInterstitialAd() = 0;
    virtual void LoadInterstitialAd() = 0;
    virtual bool IsSmallFirstBannerReady() = 0;
    virtual void Load_Left_SmallBanner() = 0;
    virtual void Show_Left_SmallBanner() = 0;
    virtual void Hide_Left_SmallBannerEvent() = 0;
    virtual bool IsSecondBannerReady() = 0;
    virtual void Load_Right_SmallBanner() = 0;
    virtual void Show_Right_SmallBanner() = 0;
    virtual void Hide_Right_SmallBannerEvent() = 0;
    virtual bool IsSmallThirdBannerReady() = 0;
    virtual void Load_Left_SmallBannerBottom() = 0;
    virtual void Hide_Left_SmallBannerBottomEvent() = 0;
    virtual void Show_Left_SmallBannerBottom() = 0;
    virtual bool IsMediumBannerReady() = 0;
    virtual void LoadMediumBanner() = 0;
    virtual void ShowMediumBanner(BannerPosition pos) = 0;
    virtual void HideMediumBannerEvent() = 0;
    virtual bool IsRewardedAdReady() = 0;
    virtual void LoadRewardedVideo() = 0;
    virtual void ShowRewardedVideo(RewardUserDelegate _delegate) = 0;
    virtual void LoadRewardedInterstitial() = 0;
    virtual void ShowRewardedInterstitialAd(RewardUserDelegate _delegate) = 0;
    virtual bool IsRewardedInterstitialAdReady() = 0;

    // Shows an interstitial behind the loading overlay, which then runs `afterLoading`.
    void ShowInt(AfterLoading afterLoading, bool IsTimeScaled);
    // Alternates between the rewarded video and the rewarded interstitial.
    void ShowRewardedAdsBoth(RewardUserDelegate _delegate);
    void ShowRewardVideo();
    void GiveReward();

    int alternation() const { return a; }

  protected:
    template <class T>
    static void describe_handler(ClassBuilder<T>& b) {
        b.field("Loading", static_cast<Ref<Object> T::*>(&Handler::Loading))
            .op("ShowRewardVideo", static_cast<void (T::*)()>(&Handler::ShowRewardVideo))
            .op("GiveReward", static_cast<void (T::*)()>(&Handler::GiveReward));
    }

  private:
    int a = 0;  // 0: the rewarded video next, 1: the rewarded interstitial
};

// What a service raises for an operation it does not offer; the dispatch logs it.
struct NotImplemented : std::logic_error {
    explicit NotImplemented(const std::string& op)
        : std::logic_error(op + ": the method or operation is not implemented") {}
};

}  // namespace slog
