// The four banner slots: requests, shows and hides, and the tier switches on failure.
#include "fixture.h"

namespace slog::test {
namespace {

using S = AdsLoadingStatus;

// Uses manager() instead of ready_manager(), so the first show runs while the SDK has been asked
// to initialise but has not answered. The rest runs 0.5 s later, when it has.
TEST(AdsBanners, FirstSmallBannerBeforeAndAfterInitialisation) {
    Ads a(Ads::settings_with({{"DisableDebugLogs", "false"}}));
    AdmobAdsManager& m = a.manager();
    // Taken after manager() has traced its own start, so the empty grep below proves that the show
    // wrote nothing, not even a log.
    std::size_t before = a.mark();
    m.Show_Left_SmallBanner();  // hides nothing, stops: not initialised
    EXPECT_TRUE(a.trace.grep("", before).empty());
    a.run(0.5);
    std::size_t from = a.mark();
    m.Load_Left_SmallBanner();
    // No time passes between load and show, so the view exists but its answer is still 0.5 s away.
    // The show works on the unanswered view, and the SDK counts it as visible.
    m.Show_Left_SmallBanner();
    EXPECT_EQ(
        a.trace.grep("", from),
        (std::vector<std::string>{
            "sdk banner create production-banner-top-left 320x50 top-left",
            "log FirstSmallBanner_H_Ecpm", "sdk banner load production-banner-top-left",
            "sdk banner hide production-banner-top-left",
            // the show, before the banner has loaded
            "sdk banner hide production-banner-top-left", "log GR >> Admob:smallBanner:Hide_H_Ecpm",
            "log GR >> FirstBanner_High_Ecpm_Show", "sdk banner hide production-banner-top-left",
            "sdk banner show production-banner-top-left",
            "sdk banner position production-banner-top-left top-left", "log first Banner high"}));
    EXPECT_EQ(a.sdk_world().visible_banners().size(), 1u);
    a.run(0.5);
    EXPECT_TRUE(m.IsSmallFirstBannerReady());
    EXPECT_EQ(a.hs().smallBannerStatus, S::Loaded);
    // A failed request is retried through this event; after the fill no retry may be left
    // subscribed.
    EXPECT_EQ(a.st().First_Small_Banner_Medium_Ecpm.size(), 0u);
    m.Load_Left_SmallBanner();  // loaded: never requested again
    EXPECT_EQ(a.trace.count("sdk banner create production-banner-top-left"), 1);
}

// Each row gets its own Ads, because the statuses and tier flags live in the runtime and a failure
// in one slot would otherwise leak into the next row.
TEST(AdsBanners, OneTierSlotsEndAfterTheirFirstFailure) {
    struct Case {
        const char* unit;
        void (AdmobAdsManager::*load)();
        void (AdmobAdsManager::*show)();
        const char* failed_text;
        S Handler::Statics::*status;
        // The slots do not agree here: the two small banners end in NoInventory, the medium one
        // goes back to NotLoaded.
        S after;
        bool AdmobAdsManager::Statics::*high;
        bool AdmobAdsManager::Statics::*medium;
    } cases[] = {
        {"production-banner-top-left", &AdmobAdsManager::Load_Left_SmallBanner,
         &AdmobAdsManager::Show_Left_SmallBanner, "GR >> FirstSmallBanner_H_Fail_Ecpm",
         &Handler::Statics::smallBannerStatus, S::NoInventory,
         &AdmobAdsManager::Statics::FirstBanner_High_Ecpm,
         &AdmobAdsManager::Statics::FirstBanner_Medium_Ecpm},
        {"production-banner-top-right", &AdmobAdsManager::Load_Right_SmallBanner,
         &AdmobAdsManager::Show_Right_SmallBanner, "GR >> 2ndSmallBanner_H_Failed_Ecpm",
         &Handler::Statics::small2ndBannerStatus, S::NoInventory,
         &AdmobAdsManager::Statics::SecondBanner_High_Ecpm,
         &AdmobAdsManager::Statics::SecondBanner_Medium_Ecpm},
        {"production-banner-medium", &AdmobAdsManager::LoadMediumBanner,
         &AdmobAdsManager::showmediumbanner, "GR >> Admob_MB_NoInventory_H_Ecpm",
         &Handler::Statics::mediumBannerStatus, S::NotLoaded,
         &AdmobAdsManager::Statics::MediumBanner_High_Ecpm,
         &AdmobAdsManager::Statics::MediumBanner_Medium_Ecpm},
    };
    for (auto& c : cases) {
        Ads a(Ads::settings_with({{"DisableDebugLogs", "false"}}));
        // Must come before ready_manager(): the preload requests the medium banner as soon as
        // initialisation completes.
        a.fill(c.unit, false);
        AdmobAdsManager& m = a.ready_manager();
        const std::string created = std::string("sdk banner create ") + c.unit;
        // A load while a request is outstanding replaces the view, so loading the medium banner
        // again would trace a second create and break the count of 1 below.
        if (a.trace.count(created) == 0) (m.*c.load)();  // the preload asks for the medium one
        a.run(0.5);
        EXPECT_EQ(a.trace.count(c.failed_text), 1) << c.unit;
        EXPECT_EQ(a.hs().*c.status, c.after) << c.unit;
        // The failure clears the high flag and raises the medium one, yet these slots have no
        // medium request to make: that is why they stay silent from here on.
        EXPECT_FALSE(a.st().*c.high) << c.unit;
        EXPECT_TRUE(a.st().*c.medium) << c.unit;
        // The retry re-entered the load and stopped at the tier test; so do later calls.
        (m.*c.show)();
        (m.*c.load)();
        // Gives a request that slipped past the tier test time to show up before the counts are
        // read.
        a.run(1);
        EXPECT_EQ(a.trace.count(created), 1) << c.unit;
        EXPECT_EQ(a.trace.count(std::string("sdk banner show ") + c.unit), 0) << c.unit;
    }
}

// Unlike the other three slots, this one has a second unit to fall to. The test fails both tiers,
// shows the unfilled medium view, then lets the medium tier fill.
TEST(AdsBanners, ThirdBannerFallsFromHighToMediumAndKeepsAskingThere) {
    Ads a(Ads::settings_with({{"DisableDebugLogs", "false"}}));
    a.fill("production-banner-bottom-high", false);
    a.fill("production-banner-bottom-medium", false);
    AdmobAdsManager& m = a.ready_manager();  // the preload asked for the high tier
    a.run(0.5);
    EXPECT_FALSE(a.st().ThirdBanner_High_Ecpm);
    EXPECT_TRUE(a.st().ThirdBanner_Medium_Ecpm);
    // The fall requested the medium tier at once.
    EXPECT_EQ(
        a.trace.count("sdk banner create production-banner-bottom-medium 320x50 bottom-right"), 1);
    EXPECT_EQ(a.trace.count("log ThirdSmallBanner_M_Ecpm"), 1);
    // The medium request went out when the high tier failed, so its own answer needs another 0.5
    // s.
    a.run(0.5);
    EXPECT_EQ(a.trace.count("GR >> ThirdSmallBanner_M_Fail_Ecpm"), 1);
    // The third banner reports in smallBannerStatus, the same field the first small banner uses.
    EXPECT_EQ(a.hs().smallBannerStatus, S::NoInventory);
    EXPECT_TRUE(a.st().ThirdBanner_Medium_Ecpm);  // no tier test, nothing raised

    // A show shows the medium view although it never loaded.
    std::size_t from = a.mark();
    // The exact list fixes the order: both tier views are hidden first, then the show hides the
    // medium view once more before showing and placing it.
    m.Show_Left_SmallBannerBottom();
    EXPECT_EQ(a.trace.grep("", from),
              (std::vector<std::string>{
                  "sdk banner hide production-banner-bottom-high",
                  "log GR >> Admob:smallBannerBottom:Hide_H_Ecpm",
                  "sdk banner hide production-banner-bottom-medium",
                  "log GR >> Admob:smallBannerBottom:Hide_M_Ecpm",
                  "log GR >> ThirdBanner_Medium_Ecpm_Show",
                  "sdk banner hide production-banner-bottom-medium",
                  "sdk banner show production-banner-bottom-medium",
                  "sdk banner position production-banner-bottom-medium bottom-right",
                  "log botom Medium"}));
    // The next load destroys it and asks again; once it fills the slot stays.
    a.fill("production-banner-bottom-medium", true);
    // With the high flag down and the medium flag still up, this load goes straight to the medium
    // tier.
    m.Load_Left_SmallBannerBottom();
    EXPECT_EQ(a.trace.count("sdk banner destroy production-banner-bottom-medium"), 1);
    a.run(0.5);
    EXPECT_TRUE(m.IsSmallThirdBannerReady());
    EXPECT_EQ(a.hs().smallBannerStatus, S::Loaded);
    // A medium fill does not bring the high tier back. The single high create counted at the end
    // is the one from the preload.
    EXPECT_FALSE(a.st().ThirdBanner_High_Ecpm);
    // Two medium-tier requests subscribed a retry each; the fill removed the last.
    EXPECT_EQ(a.st().Third_Small_Banner_Low_Ecpm.size(), 1u);
    EXPECT_EQ(a.trace.count("sdk banner create production-banner-bottom-high"), 1);
}

TEST(AdsBanners, AFirstBannerFailureMarksTheSharedStatusButBlocksNeitherSlot) {
    Ads a;
    a.fill("production-banner-top-left", false);
    AdmobAdsManager& m = a.ready_manager();
    a.run(0.5);  // the third banner has loaded
    EXPECT_TRUE(m.IsSmallThirdBannerReady());
    m.Load_Left_SmallBanner();
    a.run(0.5);
    // The first banner's failure is written to the field both slots share. Readiness of the third
    // banner is therefore checked through its own query, which must not follow this status.
    EXPECT_EQ(a.hs().smallBannerStatus, S::NoInventory);
    EXPECT_TRUE(m.IsSmallThirdBannerReady());
    m.Show_Left_SmallBannerBottom();
    EXPECT_EQ(a.trace.count("sdk banner show production-banner-bottom-high"), 1);
}

// Relies on the preload for the request: ready_manager() ends at 0.5 s, and the next half second
// brings the fill.
TEST(AdsBanners, MediumBannerMovesWhereAskedAndItsFullScreenEvents) {
    Ads a(Ads::settings_with({{"DisableDebugLogs", "false"}}));
    AdmobAdsManager& m = a.ready_manager();
    a.run(0.5);
    EXPECT_TRUE(m.IsMediumBannerReady());
    EXPECT_EQ(a.trace.count("GR >> Admob_MB_Loaded_H_Ecpm"), 1);
    m.ShowMediumBanner(BannerPosition::TopRight);
    EXPECT_EQ(a.trace.grep("sdk banner position production-banner-medium"),
              std::vector<std::string>{"sdk banner position production-banner-medium top-right"});
    EXPECT_EQ(a.trace.count("GR >> Admob_MB_ShowCall_M_Ecpm"), 1);
    auto shown = a.sdk_world().visible_banners();
    // An ASSERT, since shown[0] is read next and an empty list would be indexed out of range.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].size.width, 300);
    EXPECT_EQ(shown[0].size.height, 250);
    ASSERT_TRUE(a.sdk_world().banner_open("production-banner-medium"));
    // banner_open only posts its callback; settle() runs it, and without that the displayed event
    // would not be in the trace yet.
    a.settle();
    EXPECT_EQ(a.trace.count("GR >> Admob_MB_Displayed_H_Ecpm"), 1);
    ASSERT_TRUE(a.sdk_world().banner_close("production-banner-medium"));
    a.settle();
    std::size_t from = a.mark();
    // Here the log comes before the SDK hide, the reverse of the small banners' order.
    m.HideMediumBannerEvent();
    EXPECT_EQ(a.trace.grep("", from),
              (std::vector<std::string>{"log GR >> Admob:mediumBanner:Hide_H_Ecpm",
                                        "sdk banner hide production-banner-medium"}));
    EXPECT_TRUE(a.sdk_world().visible_banners().empty());
}

// Before a slot has loaded, each load replaces the outstanding view: the first view's answer
// never arrives and only the second request counts.
TEST(AdsBanners, ALoadBeforeTheAnswerLeavesOnlyTheSecondRequest) {
    Ads a(Ads::settings_with({{"DisableDebugLogs", "false"}}));
    AdmobAdsManager& m = a.ready_manager();
    m.Load_Right_SmallBanner();
    // Keeps the old view's handle, so the comparison after the second load can tell a replaced
    // view from a reused one.
    auto first = m.SmallBanner_R_High_Ecpm;
    a.run(0.25);
    m.Load_Right_SmallBanner();
    EXPECT_NE(first, m.SmallBanner_R_High_Ecpm);
    // Time since the first load is now 0.55 s. The first answer was due at 0.5 and must not have
    // come; the second is due at 0.25 + 0.5 = 0.75, so a loaded event now could only be the first
    // view's.
    a.run(0.3);
    EXPECT_EQ(a.trace.count("GR >> 2ndSmallBanner_H_Loaded_Ecpm"), 0);
    // At 0.8 s the second answer is in, and both the event and the SDK's loaded line appear once.
    a.run(0.25);
    EXPECT_EQ(a.trace.count("GR >> 2ndSmallBanner_H_Loaded_Ecpm"), 1);
    EXPECT_EQ(a.trace.count("sdk loaded banner production-banner-top-right"), 1);
    EXPECT_EQ(a.st().Second_Small_banner_Medium_Ecpm.size(), 1u);  // the first's retry stays
}

}  // namespace
}  // namespace slog::test
