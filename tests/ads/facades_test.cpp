// The facades, the loading overlay and the panel interstitial.
#include "fixture.h"

namespace slog::test {
namespace {

TEST(AdsFacades, ASceneWithAFacadeRequestsAndShowsAnInterstitialAtOnce) {
    Ads a;
    a.ready_manager();
    a.run(0.5);
    Object& o = a.object("Menu");
    auto& cb = a.add<AdCallBack>(o, "AdCallBack");
    std::size_t from = a.mark();
    a.rt->make_live(o);
    a.rt->step(0);
    EXPECT_EQ(AdCallBack::statics(*a.rt).Instance.raw(), &cb);
    EXPECT_EQ(a.sdk(from),
              std::vector<std::string>{"sdk show interstitial production-interstitial"});

    // The pairs act on both small banners, the "right" pair too.
    a.m->Load_Left_SmallBanner();
    a.m->Load_Right_SmallBanner();
    for (auto op : {&AdCallBack::Show_SmallBanner, &AdCallBack::Show_SmallBanner_Right}) {
        (cb.*op)();
        EXPECT_EQ(a.sdk_world().visible_banners().size(), 2u);
        cb.Hide_SmallBanner_Right();
        EXPECT_TRUE(a.sdk_world().visible_banners().empty());
    }
    // Rewarded buttons end in the manager's not-implemented error; nothing is shown.
    from = a.mark();
    a.rt->guard([&] { cb.ShowAdmobRewardedVideo(); });
    EXPECT_EQ(a.errors(), 1);
    EXPECT_TRUE(a.sdk(from).empty());
}

TEST(AdsFacades, WithoutAServiceEveryOperationIsANoOp) {
    Ads a;
    Object& o = a.object("Menu");
    auto& cb = a.add<AdCallBack>(o, "AdCallBack");
    a.rt->make_live(o);
    a.rt->step(0);
    for (auto op : {&AdCallBack::Show_SmallBanner, &AdCallBack::showinterstitial,
                    &AdCallBack::Show_Admob_InterstitialMain, &AdCallBack::ShowAdmobRewardedVideo,
                    &AdCallBack::Show_LargeBanner, &AdCallBack::showsmallbennerbottom})
        (cb.*op)();
    EXPECT_EQ(a.errors(), 0);
    EXPECT_TRUE(a.sdk().empty());
}

// Show_Admob_InterstitialMain: the overlay is up from 0 to 0.4 s, the interstitial is asked
// for at 0.2 s and the next one is requested at 0.3 s by the callback.
TEST(AdsFacades, OverlayTimelineOfTheMainInterstitial) {
    Ads a;
    a.ready_manager();
    a.run(0.5);
    Object& o = a.object("Menu");
    auto& cb = a.add<AdCallBack>(o, "AdCallBack");
    a.rt->make_live(o);
    a.rt->step(0);
    a.sdk_world().close();  // the facade's own interstitial at scene start
    a.settle();
    a.run(0.5);  // the next one has loaded
    a.fill("interstitial", true, 0.05);
    const double t0 = a.now();
    std::size_t from = a.mark();
    cb.Show_Admob_InterstitialMain();
    EXPECT_TRUE(a.overlay->active());
    a.run(0.6);
    double shown = a.trace.when("sdk show interstitial", from) - t0;
    double loaded = a.trace.when("sdk loaded interstitial", from) - t0;
    double hidden = a.trace.when("active DontDestroyOnLoad:AdsManager/Loading false", from) - t0;
    EXPECT_NEAR(shown, 0.2, 1e-3);
    EXPECT_NEAR(hidden, 0.4, 1e-3);
    // Opened at once asked for the next; at 0.3 s the callback finds it outstanding.
    EXPECT_NEAR(a.trace.when("sdk load interstitial", from) - t0, 0.2, 0.02);
    EXPECT_NEAR(loaded, 0.25, 0.02);
    EXPECT_FALSE(a.overlay->active());

    // Two calls in a row keep only the second callback.
    int first = 0, second = 0;
    a.m->ShowInt([&] { ++first; }, true);
    a.m->ShowInt([&] { ++second; }, true);
    a.run(0.5);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(a.overlay->active());  // IsTimeScaled: hidden at 0.3 s at once
}

TEST(AdsFacades, PanelInterstitialTimelineAndAnEarlyClose) {
    Ads a;
    a.ready_manager();
    a.run(0.5);
    a.m->Load_Left_SmallBanner();
    a.run(0.5);
    Object& panel = a.object("Panel", false);
    a.add<GamePlayAds>(panel, "GamePlayAds");
    a.rt->make_live(panel);

    // Open for 0.7 s: banners hidden on opening and closing, no interstitial.
    std::size_t from = a.mark();
    panel.set_active(true);
    a.run(0.7);
    panel.set_active(false);
    a.run(1.5);
    auto lines = a.sdk(from);
    EXPECT_EQ(lines, (std::vector<std::string>{"sdk banner hide production-banner-medium",
                                               "sdk banner hide production-banner-top-left",
                                               "sdk banner hide production-banner-medium",
                                               "sdk banner hide production-banner-top-left"}));

    // Open for good: the interstitial at 1 s, the banners back at 1.5 s.
    const double t0 = a.now();
    from = a.mark();
    panel.set_active(true);
    a.run(2);
    EXPECT_NEAR(a.trace.when("sdk show interstitial", from) - t0, 1.0, 1e-3);
    EXPECT_NEAR(a.trace.when("sdk banner show production-banner-top-left", from) - t0, 1.5, 1e-3);
    EXPECT_NEAR(a.trace.when("sdk banner position production-banner-medium bottom-left", from) - t0,
                1.5, 1e-3);
}

TEST(AdsFacades, ButtonFacadeForwardsAndAnUnsetTargetIsASceneError) {
    Ads a;
    a.ready_manager();
    a.run(0.5);
    Object& o = a.object("Buttons");
    auto& cb = a.add<AdCallBack>(o, "AdCallBack");
    auto& ac = a.add<AdsController>(o, "AdsController");
    a.rt->make_live(o);
    a.rt->step(0);
    a.rt->guard([&] { ac.ShowLargeBanner(); });
    EXPECT_NE(a.errors(), 0);  // adcall unset
    ac.adcall = Ref<AdCallBack>(&cb, o.life());
    std::size_t from = a.mark();
    ac.ShowLargeBanner();
    EXPECT_EQ(a.trace.count("sdk banner show production-banner-medium"), 1);
    ac.HideLargeBanner();
    ac.Interstitial();
    EXPECT_TRUE(a.overlay->active());
    (void)from;
}

}  // namespace
}  // namespace slog::test
