// Rewarded video, rewarded interstitial and app-open ads.
#include "fixture.h"

namespace slog::test {
namespace {

using S = AdsLoadingStatus;
const char* const kExample = "org.example.mediation.ExampleClassAdapter";

// The rewarded formats are requested only by the preload of an "ExampleClass" adapter.
struct Rewarded : Ads {
    Rewarded() : Ads(Ads::settings_with({{"DisableDebugLogs", "false"}})) {
        sdk_world().world().adapters = {{kExample, {ads::AdapterState::Ready, "Ready"}}};
    }
};

TEST(AdsRewarded, ThePrimaryAdapterAloneRequestsNoRewardedFormat) {
    Ads a;
    a.ready_manager();
    a.run(1);
    EXPECT_EQ(a.trace.count("sdk load rewarded"), 0);
    EXPECT_EQ(a.hs().rAdStatus, S::NotLoaded);
}

TEST(AdsRewarded, ShowRewardAndTheNextRequestWhileTheAdIsOnScreen) {
    Rewarded a;
    AdmobAdsManager& m = a.ready_manager();
    EXPECT_EQ(a.hs().rAdStatus, S::Loading);
    EXPECT_EQ(a.hs().riAdStatus, S::Loading);
    a.run(0.5);
    EXPECT_TRUE(m.IsRewardedAdReady());
    EXPECT_TRUE(m.IsRewardedInterstitialAdReady());
    EXPECT_EQ(a.trace.count("log rewarded interstitial ad loaded "), 1);
    EXPECT_EQ(a.hs().rAdStatus, S::Loading);

    std::size_t from = a.mark();
    m.ShowRewardedVideo();
    EXPECT_TRUE(m.minimized_by_ad_show());
    EXPECT_EQ(a.trace.grep("", from),
              (std::vector<std::string>{"log GR >> Admob_rAd_ShowCall_H_Ecpm",
                                        "log GR >> Admob_rAd_WillDisplay_H_Ecpm",
                                        "sdk show rewarded production-rewarded"}));
    auto shown = m.rewardBasedVideo;
    a.frame();  // opened: the next request starts while the ad is on screen
    EXPECT_EQ(a.trace.count("GR >> Admob_rAd_Displayed_H_Ecpm"), 1);
    EXPECT_EQ(a.trace.count("sdk load rewarded production-rewarded"), 2);
    EXPECT_EQ(a.hs().rAdStatus, S::Loading);
    EXPECT_NE(m.rewardBasedVideo, shown);
    // The ad on screen was not destroyed: its reward still arrives.
    ASSERT_TRUE(a.sdk_world().reward());
    a.settle();
    ASSERT_TRUE(a.sdk_world().close());
    a.settle();
    EXPECT_FALSE(shown->can_show());
    EXPECT_EQ(a.hs().rAdStatus, S::Loading);  // the close belongs to an ad no longer held
    EXPECT_FALSE(m.minimized_by_ad_show());
    EXPECT_EQ(a.errors(), 0);
}

TEST(AdsRewarded, AFailedRequestMovesTheSlotToTheSecondaryFlag) {
    Rewarded a;
    a.fill("rewarded", false);
    AdmobAdsManager& m = a.ready_manager();
    a.run(0.5);
    EXPECT_EQ(a.trace.count("error Rewarded ad failed to load an ad with error : No fill"), 1);
    EXPECT_EQ(a.trace.count("log Vesta rewarded loaded bcz admob failed"), 1);
    EXPECT_EQ(a.hs().rAdStatus, S::NoInventory);
    EXPECT_FALSE(a.st().RewardVideo_High_Ecpm);
    EXPECT_TRUE(a.st().VestaRewarded);
    EXPECT_EQ(a.trace.count("sdk load rewarded production-rewarded"), 1);
    // A show on the secondary flag shows nothing but marks the next return as the ad's.
    m.ShowRewardedVideo();
    EXPECT_TRUE(m.minimized_by_ad_show());
    EXPECT_EQ(a.trace.count("sdk show"), 0);
    a.rt->app_pause(true);
    a.rt->app_pause(false);
    EXPECT_EQ(a.trace.count("sdk load app-open"), 0);

    // Opening a rewarded interstitial re-arms the rewarded video.
    a.fill("rewarded", true);
    m.ShowRewardedInterstitialAd();
    a.frame();
    EXPECT_TRUE(a.st().RewardVideo_High_Ecpm);
    EXPECT_FALSE(a.st().VestaRewarded);
    EXPECT_EQ(a.trace.count("sdk load rewarded production-rewarded"), 2);
    EXPECT_EQ(a.trace.count("sdk load rewarded-interstitial"), 2);
    EXPECT_FALSE(m.rewardedInterstitialHighECPMLoaded);
}

TEST(AdsRewarded, ShowWithNoAdOnlyLogsTheCall) {
    Ads a(Ads::settings_with({{"DisableDebugLogs", "false"}}));
    AdmobAdsManager& m = a.ready_manager();
    m.ShowRewardedVideo();
    m.ShowRewardedInterstitialAd();
    EXPECT_FALSE(m.minimized_by_ad_show());
    EXPECT_EQ(a.trace.count("GR >> Admob_rAd_ShowCall_H_Ecpm"), 1);
    EXPECT_EQ(a.trace.count("GR >> Admob_riAd_ShowCall_H_Ecpm"), 1);
    EXPECT_EQ(a.trace.count("sdk show"), 0);
}

TEST(AdsRewarded, RewardedInterstitialPaidFailedAndAFailedLoad) {
    Rewarded a;
    AdmobAdsManager& m = a.ready_manager();
    a.run(0.5);
    m.ShowRewardedInterstitialAd();
    a.frame();
    ASSERT_TRUE(a.sdk_world().paid());
    a.settle();
    EXPECT_EQ(a.trace.grep("GG >>"),
              std::vector<std::string>{"log GG >> give reward to user after watching riAd_H_Ecpm"});
    a.sdk_world().close();
    a.settle();
    a.run(0.5);
    ASSERT_TRUE(m.IsRewardedInterstitialAdReady());

    // A second full-screen ad cannot open while one is on screen: it is let go.
    m.ShowRewardedVideo();
    a.frame();
    auto held = m.rewardedInterstitialAd;
    m.ShowRewardedInterstitialAd();
    a.frame();
    EXPECT_EQ(a.hs().riAdStatus, S::NotLoaded);
    EXPECT_FALSE(m.IsRewardedInterstitialAdReady());
    EXPECT_FALSE(m.rewardedInterstitialAd);
    a.sdk_world().close();
    a.settle();

    // A failed load keeps the slot in Loading: nothing more is asked for.
    a.fill("rewarded-interstitial", false);
    m.LoadRewardedInterstitial();
    a.run(0.5);
    EXPECT_EQ(a.trace.count("error rewarded interstitial ad failed to load an ad with error : "),
              1);
    EXPECT_EQ(a.hs().riAdStatus, S::Loading);
    m.LoadRewardedInterstitial();
    EXPECT_EQ(a.trace.count("sdk load rewarded-interstitial"), 3);
}

TEST(AdsRewarded, TheDelegateOperationsAreNotSupported) {
    Ads a;
    AdmobAdsManager& m = a.ready_manager();
    for (int i = 0; i < 2; ++i) a.rt->guard([&] { m.ShowRewardVideo(); });
    EXPECT_EQ(a.errors(), 2);
    EXPECT_EQ(a.trace.count("ShowRewardedVideo(RewardUserDelegate): the method or operation is "
                            "not implemented"),
              2);
    EXPECT_EQ(m.alternation(), 0);
    EXPECT_EQ(a.trace.count("RewardGiven"), 0);
    m.GiveReward();  // printed whatever DisableDebugLogs says
    EXPECT_EQ(a.trace.count("log RewardGiven"), 1);
}

TEST(AdsAppOpen, RequestedOnAReturnThatWasNotTheGamesOwnAd) {
    Ads a;
    AdmobAdsManager& m = a.ready_manager();
    a.run(0.5);
    m.ShowInterstitialAd();
    a.frame();
    a.sdk_world().close();
    a.settle();
    EXPECT_EQ(a.trace.count("sdk load app-open"), 0);  // the return was the interstitial's
    a.rt->device().set_network(false);
    a.rt->app_pause(true);
    a.rt->app_pause(false);
    EXPECT_EQ(a.trace.count("sdk load app-open"), 0);  // no network: nothing
    a.rt->device().set_network(true);
    a.rt->app_pause(true);
    a.rt->app_pause(false);
    EXPECT_EQ(a.trace.grep("sdk load app-open"),
              std::vector<std::string>{"sdk load app-open production-app-open landscape-left"});
    a.run(0.5);
    EXPECT_TRUE(m.app_open_ad());
    double loaded = a.trace.when("sdk loaded app-open");
    // Shown 0.5 s of scaled time after it loads; a paused clock holds it back.
    a.rt->set_time_scale(0);
    a.run(1);
    EXPECT_EQ(a.trace.count("sdk show app-open"), 0);
    a.rt->set_time_scale(1);
    a.run(0.5);
    EXPECT_EQ(a.trace.count("sdk show app-open"), 1);
    EXPECT_GT(a.trace.when("sdk show app-open"), loaded + 1.4);
    EXPECT_TRUE(m.minimized_by_ad_show());
}

}  // namespace
}  // namespace slog::test
