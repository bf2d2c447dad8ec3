// The mediation manager's rewarded video, rewarded interstitial and app-open ads.
#include "ads/AdCallBack.h"
#include "ads/AdmobAdsManager.h"

namespace slog {

using S = AdsLoadingStatus;

namespace {

// Copies the error out of the SDK's unique_ptr, which is destroyed when the load callback ends, so
// the work handed to post() carries its own value. A null pointer becomes nullopt, which the
// handlers read as no error reported.
template <class Ad>
std::optional<ads::AdError> copy_error(const std::unique_ptr<ads::AdError>& e) {
    if (!e) return std::nullopt;
    return *e;
}

}  // namespace

// ---- rewarded video ----------------------------------------------------------------------

bool AdmobAdsManager::IsRewardedAdReady() {
    return rewardBasedVideo && rewardBasedVideo->can_show();
}

// Requests one rewarded ad unless one is ready or already on its way. The RewardVideo_High_Ecpm
// test also stops calls after a failed load: BindRewardedEvents_H_Ecpm clears the flag, and the
// opened handler of a rewarded interstitial sets it again.
void AdmobAdsManager::LoadRewardedVideo() {
    Runtime& rt = runtime();
    auto& status = Handler::statics(rt).rAdStatus;
    if (!isAdmobInitialized) return;
    if (IsRewardedAdReady()) return;
    if (status == S::Loading) return;
    if (!network()) return;
    if (!statics(rt).RewardVideo_High_Ecpm) return;
    add_RewardVideo_Vesta(rt, retry("LoadRewardedVideo", &AdmobAdsManager::LoadRewardedVideo));
    if (rewardBasedVideo) {
        // The ad on screen stays alive until it closes; its reward is still to come.
        if (rewardBasedVideo != rewarded_on_screen_) rewardBasedVideo->destroy();
        // Dropping the handle makes later events of the old ad fail the comparison with
        // rewardBasedVideo. When that ad is on screen, rewarded_on_screen_ still owns it.
        rewardBasedVideo.reset();
    }
    Admob_LogHelper::LogSender(rt, AdmobEvents::LoadRewardedVideo_High_Ecpm);
    sdk().load_rewarded(
        ADMOB_ID->RewardedVideo, ads::AdRequest{},
        [post = post()](std::shared_ptr<ads::RewardedAd> ad, std::unique_ptr<ads::AdError> e) {
            post([ad, error = copy_error<ads::RewardedAd>(e)](AdmobAdsManager& m) {
                m.BindRewardedEvents_H_Ecpm(ad, error);
            });
        });
    // Marks the request as outstanding, so a second call stops at the Loading test. The result
    // must be handled after this line: a failure handled inside load_rewarded would have its
    // NoInventory overwritten here.
    status = S::Loading;
}

void AdmobAdsManager::BindRewardedEvents_H_Ecpm(std::shared_ptr<ads::RewardedAd> ad,
                                                std::optional<ads::AdError> error) {
    Runtime& rt = runtime();
    Statics& st = statics(rt);
    if (ad && !error) {
        rt.log("Rewarded ad loaded with response : " + ad->response_info());
        rewardBasedVideo = ad;
        // The handlers are stored in the ad itself, so capturing a shared_ptr would make the ad
        // own itself and keep it from being freed. They hold a weak_ptr and lock it when they run.
        std::weak_ptr<ads::RewardedAd> weak = ad;
        auto p = post();
        // Events of a handle the manager no longer holds are dropped, except that the ad that
        // was on screen is destroyed once it is done.
        auto finished = [](AdmobAdsManager& m, const std::shared_ptr<ads::RewardedAd>& a) {
            // The null test matters when no ad is on screen: an expired handle and an empty
            // rewarded_on_screen_ compare equal, and destroy() would be called through null.
            if (a && a == m.rewarded_on_screen_) {
                a->destroy();
                m.rewarded_on_screen_.reset();
            }
        };
        ad->events.opened.set([p, weak] {
            p([weak](AdmobAdsManager& m) {
                auto a = weak.lock();
                if (!a || a != m.rewardBasedVideo) return;
                Runtime& r = m.runtime();
                if (!statics(r).RewardVideo_High_Ecpm) return;
                remove_RewardVideo_Vesta(
                    r, m.retry("LoadRewardedVideo", &AdmobAdsManager::LoadRewardedVideo));
                // Must come before the LoadRewardedVideo call below, which returns at once while
                // the status is Loading. The replacement is requested when this ad opens, not when
                // it closes.
                Handler::statics(r).rAdStatus = S::NotLoaded;
                Admob_LogHelper::LogSender(r, AdmobEvents::RewardedVideo_Displayed_High_Ecpm);
                m.LoadRewardedVideo();
            });
        });
        ad->events.closed.set([p, weak, finished] {
            p([weak, finished](AdmobAdsManager& m) {
                auto a = weak.lock();
                // False once the opened handler has dropped this ad for a replacement. The status
                // then describes the newer request, and setting NotLoaded would let a second one
                // start beside it.
                bool current = a && a == m.rewardBasedVideo;
                finished(m, a);
                if (!current) return;
                Runtime& r = m.runtime();
                if (!statics(r).RewardVideo_High_Ecpm) return;
                remove_RewardVideo_Vesta(
                    r, m.retry("LoadRewardedVideo", &AdmobAdsManager::LoadRewardedVideo));
                Handler::statics(r).rAdStatus = S::NotLoaded;
            });
        });
        ad->events.failed_to_show.set([p, weak, finished](ads::AdError) {
            p([weak, finished](AdmobAdsManager& m) { finished(m, weak.lock()); });
        });
        return;
    }
    rt.log_error("Rewarded ad failed to load an ad with error : " +
                 (error ? error->message : std::string()));
    // The first failure moves the state from RewardVideo_High_Ecpm to VestaRewarded, after which
    // ShowRewardedVideo takes its second branch. A further failure finds the flag false and
    // changes nothing but the log.
    if (st.RewardVideo_High_Ecpm) {
        Handler::statics(rt).rAdStatus = S::NoInventory;
        st.RewardVideo_High_Ecpm = false;
        st.VestaRewarded = true;
        if (st.RewardVideo_Vesta.size() > 0) {
            st.RewardVideo_Vesta.raise();
            rt.log("Vesta rewarded loaded bcz admob failed");
        }
    }
}

void AdmobAdsManager::ShowRewardedVideo() {
    Runtime& rt = runtime();
    Statics& st = statics(rt);
    if (st.RewardVideo_High_Ecpm) {
        Admob_LogHelper::LogSender(rt, AdmobEvents::ShowRewardedVideo_High_Ecpm);
        if (!rewardBasedVideo || !rewardBasedVideo->can_show()) return;
        // Tells on_app_pause that the next resume belongs to this ad and must not request an
        // app-open ad.
        minimizedByAdShow = true;
        Admob_LogHelper::LogSender(rt, AdmobEvents::RewardedVideo_WillDisplay_High_Ecpm);
        // Set before show() because the opened handler calls LoadRewardedVideo, which destroys the
        // held ad unless it is recorded here as the one on screen.
        rewarded_on_screen_ = rewardBasedVideo;
        rewardBasedVideo->show(
            [p = post()] { p([](AdmobAdsManager& m) { m.OnCompleteRewards(); }); });
    } else if (st.VestaRewarded) {
        minimizedByAdShow = true;
    }
}

void AdmobAdsManager::ShowRewarded(RewardUserDelegate) {
    ShowRewardedVideo();
}

void AdmobAdsManager::ShowRewardedVideo(RewardUserDelegate) {
    throw NotImplemented("AdmobAdsManager.ShowRewardedVideo(RewardUserDelegate)");
}

void AdmobAdsManager::ShowRewardedInterstitialAd(RewardUserDelegate) {
    throw NotImplemented("AdmobAdsManager.ShowRewardedInterstitialAd(RewardUserDelegate)");
}

// Shared end of both rewarded formats: their show() callbacks post to it. With no AdCallBack
// instance present, nothing is called.
void AdmobAdsManager::OnCompleteRewards() {
    Runtime& rt = runtime();
    if (auto& inst = AdCallBack::statics(rt).Instance; inst.present()) inst->OncompleteRewarded();
}

// ---- rewarded interstitial ---------------------------------------------------------------

bool AdmobAdsManager::IsRewardedInterstitialAdReady() {
    // The handle alone is not enough: the opened handler clears the flag but keeps the ad, so its
    // remaining events still match while it is no longer offered.
    return rewardedInterstitialAd && rewardedInterstitialHighECPMLoaded;
}

void AdmobAdsManager::LoadRewardedInterstitial() {
    Runtime& rt = runtime();
    auto& status = Handler::statics(rt).riAdStatus;
    if (!isAdmobInitialized) return;
    if (IsRewardedInterstitialAdReady()) return;
    if (status == S::Loading) return;
    if (!network()) return;
    sdk().load_rewarded_interstitial(
        ADMOB_ID->RewardedInt, ads::AdRequest{},
        [post = post()](std::shared_ptr<ads::RewardedInterstitialAd> ad,
                        std::unique_ptr<ads::AdError> e) {
            post([ad, error = copy_error<ads::RewardedInterstitialAd>(e)](AdmobAdsManager& m) {
                m.adLoadCallbackHighECPM(ad, error);
            });
        });
    status = S::Loading;
}

void AdmobAdsManager::adLoadCallbackHighECPM(std::shared_ptr<ads::RewardedInterstitialAd> ad,
                                             std::optional<ads::AdError> error) {
    Runtime& rt = runtime();
    if (!ad || error) {
        // riAdStatus stays Loading: no further rewarded interstitial is asked for.
        rt.log_error("rewarded interstitial ad failed to load an ad with error : " +
                     (error ? error->message : std::string()));
        return;
    }
    rt.log("rewarded interstitial ad loaded ");
    rewardedInterstitialAd = ad;
    std::weak_ptr<ads::RewardedInterstitialAd> weak = ad;
    auto p = post();
    // True while this ad is the one held, so a late event of a replaced ad cannot clear the flag
    // or status of its successor.
    auto current = [weak](AdmobAdsManager& m) {
        auto a = weak.lock();
        return a && a == m.rewardedInterstitialAd;
    };
    // Paid only logs: it counts for the ad on screen even once a newer one is held.
    ad->events.paid.set([p](ads::AdValue) {
        p([](AdmobAdsManager& m) {
            Runtime& r = m.runtime();
            Logging::Log(r, "GG >> give reward to user after watching riAd_H_Ecpm");
            Admob_LogHelper::LogSender(r, AdmobEvents::RewardedInterstitialAdReward_H_ECPM);
        });
    });
    ad->events.opened.set([p, current] {
        p([current](AdmobAdsManager& m) {
            if (!current(m)) return;
            Runtime& r = m.runtime();
            // The flag and the status are both cleared first, since either one would make the
            // LoadRewardedInterstitial call return early.
            m.rewardedInterstitialHighECPMLoaded = false;
            Handler::statics(r).riAdStatus = S::NotLoaded;
            m.LoadRewardedInterstitial();
            // Gives rewarded video another try: after a failed load rAdStatus is NoInventory and
            // this flag is false, so setting it true is what lets the LoadRewardedVideo call past
            // its flag test.
            statics(r).RewardVideo_High_Ecpm = true;
            statics(r).VestaRewarded = false;
            m.LoadRewardedVideo();
        });
    });
    ad->events.failed_to_show.set([p, current](ads::AdError) {
        p([current](AdmobAdsManager& m) {
            if (!current(m)) return;
            Handler::statics(m.runtime()).riAdStatus = S::NotLoaded;
            // Not offered again: the next load asks for a fresh one.
            m.rewardedInterstitialAd->destroy();
            m.rewardedInterstitialAd.reset();
            m.rewardedInterstitialHighECPMLoaded = false;
        });
    });
    // Set last, so the ad is not offered before its handlers are attached.
    rewardedInterstitialHighECPMLoaded = true;
}

void AdmobAdsManager::ShowRewardedInterstitialAd() {
    Runtime& rt = runtime();
    Admob_LogHelper::LogSender(rt, AdmobEvents::ShowRewardedInterstitialAd_H_ECPM);
    if (!rewardedInterstitialAd || !rewardedInterstitialHighECPMLoaded) return;
    minimizedByAdShow = true;
    rewardedInterstitialAd->show(
        [p = post()] { p([](AdmobAdsManager& m) { m.OnCompleteRewards(); }); });
}

// ---- app-open ----------------------------------------------------------------------------

void AdmobAdsManager::on_app_pause(bool pauseStatus) {
    if (pauseStatus) return;
    if (minimizedByAdShow) {
        minimizedByAdShow = false;
        return;
    }
    RequestAppOpenAd();
}

void AdmobAdsManager::RequestAppOpenAd() {
    if (!network()) return;
    if (appOpenAd) {
        appOpenAd->destroy();
        appOpenAd.reset();
    }
    sdk().load_app_open(
        ADMOB_ID->appOpenId, ADMOB_ID->appOpenAdOrientation, ads::AdRequest{},
        [post = post()](std::shared_ptr<ads::AppOpenAd> ad, std::unique_ptr<ads::AdError> e) {
            post([ad, error = copy_error<ads::AppOpenAd>(e)](AdmobAdsManager& m) {
                Runtime& rt = m.runtime();
                if (!ad || error) {
                    rt.log_error("app open ad failed to load an ad with error : " +
                                 (error ? error->message : std::string()));
                    return;
                }
                rt.log("App open ad loaded with response : " + ad->response_info());
                m.appOpenAd = ad;
                // Names the method by string, so renaming ShowAppOpenAdAdmob must change this text
                // as well.
                m.invoke("ShowAppOpenAdAdmob", 0.5);
                m.AppOpenCallbacks(ad);
            });
        });
}

void AdmobAdsManager::AppOpenCallbacks(const std::shared_ptr<ads::AppOpenAd>& ad) {
    auto& e = ad->events;
    e.paid.set([](ads::AdValue) {});
    e.impression.set([] {});
    e.clicked.set([] {});
    e.opened.set([] {});
    e.closed.set([] {});
    e.failed_to_show.set([](ads::AdError) {});
}

// The network is tested again because time has passed since the load. Setting the flag keeps the
// resume after this ad from requesting yet another app-open ad.
void AdmobAdsManager::ShowAppOpenAdAdmob() {
    if (!network() || !isAdmobInitialized) return;
    if (appOpenAd && appOpenAd->can_show()) {
        minimizedByAdShow = true;
        appOpenAd->show();
    }
}

}  // namespace slog
