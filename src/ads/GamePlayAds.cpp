/*
 * Both enabling and disabling go through hide_banners, which does nothing without an ad manager,
 * while the DelayAd sequence begun on enabling ends at once when there is none.
 */
#include "ads/GamePlayAds.h"

#include "ads/AdmobAdsManager.h"

namespace slog {

void GamePlayAds::describe(ClassBuilder<GamePlayAds>& b) {
    b.seq("DelayAd", &GamePlayAds::DelayAd);
}

void GamePlayAds::hide_banners() {
    if (auto* m = AdmobAdsManager::instance(runtime())) {
        m->HideMediumBannerEvent();
        m->Hide_Left_SmallBannerEvent();
    }
}

void GamePlayAds::on_enable() {
    start_sequence(DelayAd(), "DelayAd");
    hide_banners();
}

void GamePlayAds::on_disable() {
    hide_banners();
}

Seq GamePlayAds::DelayAd() {
    Runtime& rt = runtime();
    if (!AdmobAdsManager::instance(rt)) co_return;
    co_await wait(1.0);
    // Checked only once, as before the first wait; the Ref still refuses a destroyed manager.
    AdmobAdsManager& m = *AdmobAdsManager::statics(rt).Instance;
    m.ShowInterstitialAd();
    // Counted from the interstitial request, so the banners return 1.5 s after the sequence began.
    co_await wait(0.5);
    // Fetched again rather than kept across the wait, during which the manager may have gone.
    AdmobAdsManager& n = *AdmobAdsManager::statics(rt).Instance;
    n.Load_Left_SmallBanner();
    n.Show_Left_SmallBanner();
    n.LoadMediumBanner();
    n.showmediumbanner();
}

}  // namespace slog
