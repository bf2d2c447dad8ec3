// The mediation manager: start-up, initialisation, the preload per ready adapter, and the
// interstitial slot.
#include "ads/AdmobAdsManager.h"

#include "ads/AdCallBack.h"
#include "platform/ads/stand_ins.h"

namespace slog {

const ADMobID AdmobAdsManager::unset_id_{};

void AdmobAdsManager::describe(ClassBuilder<AdmobAdsManager>& b) {
    describe_handler(b);
    using M = AdmobAdsManager;
    // The static_casts pick one overload each, since the bare member address would be ambiguous:
    // the int form of ShowMediumBanner and the forms of the two rewarded shows that take no
    // arguments.
    b.op("InitializeallAds", &M::InitializeallAds)
        .op("OnInitializationComplete", &M::OnInitializationComplete)
        .op("LoadInterstitialAd", &M::LoadInterstitialAd)
        .op("ShowInterstitialAd", &M::ShowInterstitialAd)
        .op("Load_Left_SmallBanner", &M::Load_Left_SmallBanner)
        .op("Show_Left_SmallBanner", &M::Show_Left_SmallBanner)
        .op("Hide_Left_SmallBannerEvent", &M::Hide_Left_SmallBannerEvent)
        .op("Load_Right_SmallBanner", &M::Load_Right_SmallBanner)
        .op("Show_Right_SmallBanner", &M::Show_Right_SmallBanner)
        .op("Hide_Right_SmallBannerEvent", &M::Hide_Right_SmallBannerEvent)
        .op("Load_Left_SmallBannerBottom", &M::Load_Left_SmallBannerBottom)
        .op("Hide_Left_SmallBannerBottomEvent", &M::Hide_Left_SmallBannerBottomEvent)
        .op("Show_Left_SmallBannerBottom", &M::Show_Left_SmallBannerBottom)
        .op("LoadMediumBanner", &M::LoadMediumBanner)
        .op("ShowMediumBanner", static_cast<void (M::*)(int)>(&M::ShowMediumBanner))
        .op("showmediumbanner", &M::showmediumbanner)
        .op("HideMediumBannerEvent", &M::HideMediumBannerEvent)
        .op("LoadRewardedVideo", &M::LoadRewardedVideo)
        .op("ShowRewardedVideo", static_cast<void (M::*)()>(&M::ShowRewardedVideo))
        .op("LoadRewardedInterstitial", &M::LoadRewardedInterstitial)
        .op("ShowRewardedInterstitialAd",
            static_cast<void (M::*)()>(&M::ShowRewardedInterstitialAd))
        .op("OnCompleteRewards", &M::OnCompleteRewards)
        .op("ShowAppOpenAdAdmob", &M::ShowAppOpenAdAdmob);
}

ads::AdsSdk& AdmobAdsManager::sdk() {
    return runtime().ads_sdk();
}

bool AdmobAdsManager::network() const {
    return runtime().device().network_reachable();
}

// Lambdas cannot be compared, so the manager pointer and the op name travel with the closure.
// LoadInterstitialAd and on_interstitial_opened each build their own copy for adding and removing;
// keep the op name the same in both.
FallbackEvent::Callback AdmobAdsManager::retry(const char* op, void (AdmobAdsManager::*fn)()) {
    return {this, op, [this, fn] { (this->*fn)(); }, object().life()};
}

// The records and flags are configuration of the manager object; they live in the settings
// file so that a build can change them without touching the scenes.
void AdmobAdsManager::apply_settings() {
    const Settings& s = runtime().settings();
    auto record = [&](const std::string& name, ADMobID& r) {
        // Keys are the record name, a dot and the field name, for example
        // "production.Intersitial".
        auto get = [&](const char* field) { return s.ad(name + "." + field); };
        r.VestaId = get("VestaId");
        r.Vesta_Interstitial_ID = get("Vesta_Interstitial_ID");
        r.Vesta_RewardedVideo = get("Vesta_RewardedVideo");
        r.AdmobAPPID = get("AdmobAPPID");
        r.Intersitial = get("Intersitial");
        r.SmallBanner_L_High_Ecpm = get("SmallBanner_L_High_Ecpm");
        r.SmallBanner_R_High_Ecpm = get("SmallBanner_R_High_Ecpm");
        r.SmallBannerBottom_L_High_Ecpm = get("SmallBannerBottom_L_High_Ecpm");
        r.SmallBannerBottom_L_Medium_Ecpm = get("SmallBannerBottom_L_Medium_Ecpm");
        r.MediumBanner_High_Ecpm = get("MediumBanner_High_Ecpm");
        r.RewardedVideo = get("RewardedVideo");
        r.RewardedInt = get("RewardedInt");
        r.appOpenId = get("appOpenId");
        std::string o = get("appOpenAdOrientation");
        using O = ads::ScreenOrientation;
        // A missing or unknown name matches none of the four and leaves the orientation as it was,
        // LandscapeLeft by default.
        for (O v : {O::Portrait, O::LandscapeLeft, O::LandscapeRight, O::PortraitUpsideDown})
            if (o == ads::orientation_name(v)) r.appOpenAdOrientation = v;
    };
    // The setting names differ from the member names; awake() chooses only between the
    // "production" and "test" records.
    record("production", AndroidAdmob_ID);
    record("second", IosAndroid_ID);
    record("test", TestAdmob_ID);
    // A missing flag keeps the object's current value. Only the exact text "true" switches it on:
    // "True" or "1" switches it off.
    if (auto v = s.ad("EnableTestModeAds"); !v.empty()) EnableTestModeAds = v == "true";
    if (auto v = s.ad("DisableDebugLogs"); !v.empty()) DisableDebugLogs = v == "true";
    PrimaryAdapterMarker = s.ad("PrimaryAdapterMarker");
    // The marker must not stay empty: find() of an empty string returns 0, not npos, so every
    // ready adapter would count as the primary one.
    if (PrimaryAdapterMarker.empty()) PrimaryAdapterMarker = "SlogAdsKit";
}

// ---- start-up ----------------------------------------------------------------------------

void AdmobAdsManager::awake() {
    Runtime& rt = runtime();
    Statics& st = statics(rt);
    // One manager per process: a later one removes itself before it touches anything.
    if (st.Instance.present() && st.Instance.raw() != this) {
        rt.destroy(object());
        return;
    }
    // Has to precede the lines below that read DisableDebugLogs and EnableTestModeAds, or they
    // would use the values from before the settings.
    apply_settings();
    st.Instance = Ref<AdmobAdsManager>(this, object().life());
    carried(rt).ads = Ref<AdsMediation>(this, object().life());
    rt.device().set_sleep_timeout(-1);
    // Keeps the manager and its interstitial slot across scene changes, so an ad requested in one
    // scene can be shown in a later one.
    rt.dont_destroy_on_load(object());
    st.Logs = DisableDebugLogs;
    // Points into this object's own records instead of copying one, so the pointer is valid only
    // as long as the manager is.
    ADMOB_ID = EnableTestModeAds ? &TestAdmob_ID : &AndroidAdmob_ID;
}

void AdmobAdsManager::start() {
    InitAdmob();
}

void AdmobAdsManager::InitializeallAds() {
    InitAdmob();
}

void AdmobAdsManager::InitAdmob() {
    Admob_LogHelper::LogSender(runtime(), AdmobEvents::Initializing);
    // The SDK's answer does not touch the manager directly: it goes through post, which passes the
    // manager in as m. The map is moved into the closure, as the callback's parameter ends with
    // the call.
    sdk().initialize([post = post()](ads::AdapterStatusMap map) {
        post([map = std::move(map)](AdmobAdsManager& m) { m.on_initialised(map); });
    });
}

void AdmobAdsManager::on_initialised(const ads::AdapterStatusMap& map) {
    Runtime& rt = runtime();
    for (const auto& [name, status] : map) {
        if (status.state == ads::AdapterState::NotReady) {
            Logging::Log(rt, "GR >> Adapter: " + status.description + " not ready.Name=" + name);
        } else if (status.state == ads::AdapterState::Ready) {
            Admob_LogHelper::LogSender(rt, AdmobEvents::Initialized);
            // Runs once per ready adapter, so the load requests can repeat; LoadInterstitialAd
            // drops a repeat while an ad is ready or a request is pending.
            MediationAdapterConsent(name);
        }
    }
}

void AdmobAdsManager::MediationAdapterConsent(const std::string& AdapterClassname) {
    // The only path that requests the rewarded formats.
    if (AdapterClassname.find("ExampleClass") != std::string::npos) {
        // Set before the loads, because LoadInterstitialAd returns at once while it is false. If
        // no ready adapter matches either marker, this method leaves it unset.
        isAdmobInitialized = true;
        Load_Left_SmallBanner();
        Load_Right_SmallBanner();
        LoadMediumBanner();
        LoadRewardedInterstitial();
        LoadRewardedVideo();
        LoadInterstitialAd();
        Load_Left_SmallBannerBottom();
    }
    // A separate test, not an else: a name holding both markers runs both blocks. With the default
    // marker, an adapter named "SlogAdsKit" matches here alone and gets no rewarded requests.
    if (AdapterClassname.find(PrimaryAdapterMarker) != std::string::npos) {
        isAdmobInitialized = true;
        LoadMediumBanner();
        LoadInterstitialAd();
        Load_Left_SmallBannerBottom();
    }
}

void AdmobAdsManager::OnInitializationComplete() {
    Admob_LogHelper::LogGAEvent(runtime(), "Vesta_Ads_initialization_complete");
}

void AdmobAdsManager::OnVestaAdsAdLoaded(const std::string& adUnitId) {
    Runtime& rt = runtime();
    rt.log("Enter1");
    Statics& st = statics(rt);
    if (adUnitId == ADMOB_ID->Vesta_Interstitial_ID) {
        Handler::statics(rt).iAdStatus = AdsLoadingStatus::Loaded;
        st.VestaAds = true;
        // While this flag is false, both LoadInterstitialAd and ShowInterstitialAd return early,
        // so the high slot rests once the Vesta ad is in.
        st.Interstitial_HighEcpm = false;
    } else if (adUnitId == ADMOB_ID->Vesta_RewardedVideo) {
        Handler::statics(rt).rAdStatus = AdsLoadingStatus::Loaded;
        st.RewardVideo_High_Ecpm = false;
        st.VestaRewarded = true;
    }
}

void AdmobAdsManager::OnVestaAdsShowStart(const std::string&) {}
void AdmobAdsManager::OnVestaAdsShowClick(const std::string&) {}

// ---- interstitial ------------------------------------------------------------------------

bool AdmobAdsManager::IsInterstitialAdReady() {
    // Holding an ad is not enough: one that can no longer be shown counts as not ready.
    return Interstitial_High_Ecpm && Interstitial_High_Ecpm->can_show();
}

void AdmobAdsManager::LoadInterstitialAd() {
    Runtime& rt = runtime();
    auto& status = Handler::statics(rt).iAdStatus;
    if (!isAdmobInitialized) return;
    if (IsInterstitialAdReady()) return;
    if (status == AdsLoadingStatus::Loading) return;
    if (!network()) return;
    // A failed load clears this flag, so later calls stop here until it is set again.
    if (!statics(rt).Interstitial_HighEcpm) return;
    // Registered before the request goes out, so the retry is already in place when the answer
    // arrives.
    add_Int_Vesta(rt, retry("LoadInterstitialAd", &AdmobAdsManager::LoadInterstitialAd));
    sdk().load_interstitial(
        ADMOB_ID->Intersitial, ads::AdRequest{},
        [post = post()](std::shared_ptr<ads::InterstitialAd> ad, std::unique_ptr<ads::AdError> e) {
            // Copied by value so that the posted closure still has the error after this callback's
            // unique_ptr is gone.
            std::optional<ads::AdError> error;
            if (e) error = *e;
            post([ad, error](AdmobAdsManager& m) {
                m.RegisterInterstitialHandlers_High(ad, error);
            });
        });
    // Relies on the posted answer running after this method; handled inside the call, a failure's
    // NoInventory would be overwritten by Loading.
    status = AdsLoadingStatus::Loading;
}

void AdmobAdsManager::RegisterInterstitialHandlers_High(std::shared_ptr<ads::InterstitialAd> ad,
                                                        std::optional<ads::AdError> error) {
    Runtime& rt = runtime();
    Statics& st = statics(rt);
    if (ad && !error) {
        rt.log("Interstitial High ad loaded with response : " + ad->response_info());
        // The status is not changed here: it stays Loading while the ad is held, until
        // on_interstitial_opened or release_interstitial sets NotLoaded.
        Interstitial_High_Ecpm = ad;
        // The handlers are stored in the ad's own events, so capturing the shared_ptr in them
        // would make a cycle that keeps the ad alive.
        std::weak_ptr<ads::InterstitialAd> weak = ad;
        auto p = post();
        auto& ev = ad->events;
        ev.paid.set([](ads::AdValue) {});
        ev.impression.set([] {});
        ev.clicked.set([] {});
        // Nothing is left to do on closing, since the slot is emptied and refilled when the ad
        // opens.
        ev.closed.set([] {});
        // Beyond opened: an ad that cannot be shown after all is let go, so the slot can load
        // another one instead of waiting for an opening that never comes.
        ev.failed_to_show.set([p, weak](ads::AdError err) {
            p([weak, err](AdmobAdsManager& m) {
                auto a = weak.lock();
                // Without this test, a late failure of an old ad would make release_interstitial
                // destroy the newer ad in the slot.
                if (!a || a != m.Interstitial_High_Ecpm) return;
                m.runtime().log_error("interstitial ad failed to show with error : " + err.message);
                m.release_interstitial();
            });
        });
        ev.opened.set([p, weak] {
            p([weak](AdmobAdsManager& m) {
                auto a = weak.lock();
                if (!a || a != m.Interstitial_High_Ecpm) return;  // a late answer for an old ad
                m.on_interstitial_opened();
            });
        });
        return;
    }
    rt.log_error("interstitial ad failed to load an ad with error : " +
                 (error ? error->message : std::string()));
    // If the Vesta ad has already cleared the flag, this failure must not overwrite its Loaded
    // status or VestaAds.
    if (st.Interstitial_HighEcpm) {
        Handler::statics(rt).iAdStatus = AdsLoadingStatus::NoInventory;
        st.Interstitial_HighEcpm = false;
        st.VestaAds = false;
        // Raised after the flag is cleared: a LoadInterstitialAd run from here returns at that
        // flag instead of sending requests in a loop.
        st.Int_Vesta.raise();
    }
}

// Destroys the ad, unlike on_interstitial_opened, which only drops the handle. Without NotLoaded,
// the next load would stop at its Loading check. No new request is sent from here.
void AdmobAdsManager::release_interstitial() {
    if (Interstitial_High_Ecpm) Interstitial_High_Ecpm->destroy();
    Interstitial_High_Ecpm.reset();
    Handler::statics(runtime()).iAdStatus = AdsLoadingStatus::NotLoaded;
}

void AdmobAdsManager::on_interstitial_opened() {
    Runtime& rt = runtime();
    Statics& st = statics(rt);
    // Reset ahead of the flag test, so it happens even when the method returns there; the load at
    // the end needs it to get past the Loading check.
    Handler::statics(rt).iAdStatus = AdsLoadingStatus::NotLoaded;
    if (!st.Interstitial_HighEcpm) return;
    Admob_LogHelper::LogSender(rt, AdmobEvents::Interstitial_Displayed_High_Ecpm);
    remove_Int_Vesta(rt, retry("LoadInterstitialAd", &AdmobAdsManager::LoadInterstitialAd));
    Interstitial_High_Ecpm.reset();  // the SDK still shows it; the handle is not destroyed
    st.Interstitial_HighEcpm = true;
    st.VestaAds = false;
    // The slot is now empty, the status NotLoaded and the flag set, so with a network this sends
    // the next request. It also adds back the retry removed above.
    LoadInterstitialAd();
}

void AdmobAdsManager::ShowInterstitialAd() {
    Runtime& rt = runtime();
    if (!isAdmobInitialized || !statics(rt).Interstitial_HighEcpm) return;
    if (!Interstitial_High_Ecpm) return;
    if (!Interstitial_High_Ecpm->can_show()) {
        // Expired or used up: let it go so that the next load asks for a fresh one.
        release_interstitial();
        return;
    }
    minimizedByAdShow = true;
    Admob_LogHelper::LogSender(rt, AdmobEvents::Interstitial_WillDisplay_High_Ecpm);
    // The handle stays in the slot after show(): the opened and failed_to_show handlers compare
    // against it and would ignore their own ad if it were cleared here.
    Interstitial_High_Ecpm->show();
}

}  // namespace slog
