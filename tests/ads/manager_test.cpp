// The mediation manager's start-up, initialisation, preload and interstitial slot; the event
// log and the fallback events.
#include <thread>

#include "fixture.h"

namespace slog::test {
namespace {

using S = AdsLoadingStatus;

// Each event maps to a fixed text or to silence. The rows with nullptr include real events as well
// as the raw values 94, 95 and -1, which must pass without a line.
TEST(AdsLog, EventTextsPrefixesAndSilence) {
    Ads a(Ads::settings_with({{"DisableDebugLogs", "false"}}));
    Runtime& rt = *a.rt;
    // Before a manager starts, Logs is false: lines are printed.
    struct Case {
        AdmobEvents e;
        const char* text;  // nullptr: no line at all
    } cases[] = {
        {AdmobEvents::Initialized, "GR >> AdmobInitialized"},
        {AdmobEvents::Interstitial_NoInventory_High_Ecpm, "GR >> Admob_iAd_NoInventery_H_Ecpm"},
        {AdmobEvents::SmallBanner_NoInventory_HighEcpm, "GR >> Admob_AB_NoInventory_H_Ecpm"},
        {AdmobEvents::RewardedInterstitialNoInventory_L_ECPM,
         "GR >> Admob_riAd_NoInventery_L_Ecpm"},
        {AdmobEvents::RewardedInterstitialAdClosed_L_ECPM, "GR >> Admob_riAd_Closed_L_Ecpm"},
        {AdmobEvents::RewardedInterstitialAdReward_H_ECPM, nullptr},
        {AdmobEvents::RewardedAdReward_M_ECPM, nullptr},
        {static_cast<AdmobEvents>(94), nullptr},
        {static_cast<AdmobEvents>(95), nullptr},
        {static_cast<AdmobEvents>(-1), nullptr},
    };
    for (auto& c : cases) {
        // A fresh mark per row keeps the texts of earlier events out of this row's grep.
        std::size_t from = a.mark();
        Admob_LogHelper::LogSender(rt, c.e);
        auto logs = a.trace.grep("log ", from);
        if (c.text)
            EXPECT_EQ(logs, std::vector<std::string>{std::string("log ") + c.text});
        else
            EXPECT_TRUE(logs.empty()) << static_cast<int>(c.e);
    }
    // The level number goes into the text unchecked, as -2 and 10 show. The fail text differs in
    // shape: it has "_Level_Number_" where the other two have "_Level_".
    Admob_LogHelper::MissionOrLevelStartedEventLog(rt, "Mission", 3);
    Admob_LogHelper::MissionOrLevelFailEventLog(rt, "Parking", -2);
    Admob_LogHelper::MissionOrLevelCompletedEventLog(rt, "Mission", 10);
    EXPECT_EQ(a.trace.grep("log GR >> Level"),
              (std::vector<std::string>{"log GR >> LevelStarted_Mission_Level_3",
                                        "log GR >> LevelFail_Parking_Level_Number_-2",
                                        "log GR >> LevelComplete_Mission_Level_10"}));
    // The flag reads backwards: true silences the event log. It follows DisableDebugLogs, which is
    // why tests that read "GR >>" lines set that to "false".
    a.st().Logs = true;
    std::size_t from = a.mark();
    Admob_LogHelper::LogSender(rt, AdmobEvents::Initialized);
    EXPECT_TRUE(a.trace.grep("log ", from).empty());
}

// Two callbacks count as equal when target and operation name match; the function itself plays no
// part. The event runs its callbacks in the order they were subscribed.
TEST(AdsFallbackEvent, SubscribeRaiseUnsubscribeLastEqual) {
    FallbackEvent ev;
    std::vector<std::string> ran;
    int x = 0, y = 0;
    // The last field is the target's life record. Null means there is none to check, and such a
    // callback runs.
    auto cb = [&](const void* t, const char* op) {
        return FallbackEvent::Callback{t, op, [&ran, op] { ran.push_back(op); }, nullptr};
    };
    ev.raise();  // empty: nothing
    ev.subscribe(cb(&x, "A"));
    ev.subscribe(cb(&y, "A"));
    ev.subscribe(cb(&x, "B"));
    ev.subscribe(cb(&x, "A"));
    ev.unsubscribe(cb(&x, "C"));  // none equal: nothing
    // Four subscriptions and one unsubscribe without a match: duplicates are kept, and a miss
    // removes nothing.
    EXPECT_EQ(ev.size(), 4u);
    // The list is (x, A), (y, A), (x, B), (x, A). Dropping the last match leaves A, A, B; dropping
    // the first would leave A, B, A, so the recorded order tells the two apart.
    ev.unsubscribe(cb(&x, "A"));  // the last (x, A) goes
    ev.raise();
    EXPECT_EQ(ran, (std::vector<std::string>{"A", "A", "B"}));

    // A destroyed target is skipped.
    auto life = std::make_shared<Life>();
    ev.subscribe({&y, "D", [&] { ran.push_back("D"); }, life});
    // The subscription stays in the list, but raise() must pass over it: A, A and B run again and
    // D does not, hence 3.
    life->alive = false;
    ran.clear();
    ev.raise();
    EXPECT_EQ(ran.size(), 3u);

    // Subscribe and unsubscribe from several threads at once lose nothing.
    FallbackEvent shared;
    std::vector<std::thread> threads;
    // One address per thread, so a thread's unsubscribe can match only its own "drop" entry. Being
    // static, the array needs no capture in the lambda.
    static int targets[4];
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared, t] {
            for (int i = 0; i < 500; ++i) {
                shared.subscribe({&targets[t], "keep", [] {}, nullptr});
                shared.subscribe({&targets[t], "drop", [] {}, nullptr});
                // The empty function is enough here, because only target and name are compared.
                shared.unsubscribe({&targets[t], "drop", {}, nullptr});
            }
        });
    for (auto& th : threads) th.join();
    // Four threads with 500 "keep" entries each make 2000; the "drop" entries have all been taken
    // out again. The joins come first, so nothing changes the list while it is counted.
    EXPECT_EQ(shared.size(), 2000u);
}

// Separates what the manager does on coming alive from what waits for its scene start.
// manager(false) leaves out the zero-length frame, so the checks before frame() see the state in
// between.
TEST(AdsManager, FreshProcessDoesNothingBeforeAReadyAdapter) {
    Ads a;
    auto& hs = a.hs();
    // Read before a manager exists: the statuses belong to the runtime, not to a manager object.
    for (S s : {hs.rAdStatus, hs.riAdStatus, hs.iAdStatus, hs.smallBannerStatus,
                hs.small2ndBannerStatus, hs.mediumBannerStatus})
        EXPECT_EQ(s, S::NotLoaded);
    EXPECT_TRUE(a.st().Interstitial_HighEcpm);
    AdmobAdsManager& m = a.manager(false);
    EXPECT_EQ(m.alternation(), 0);
    EXPECT_FALSE(m.is_admob_initialized());
    EXPECT_EQ(AdmobAdsManager::instance(*a.rt), &m);
    EXPECT_EQ(a.rt->device().sleep_timeout(), -1);
    EXPECT_EQ(m.object().scene().name(), "DontDestroyOnLoad");
    // The ids are reached through a pointer to one of the manager's own records. Test mode points
    // it at the other record.
    EXPECT_EQ(m.ADMOB_ID, &m.AndroidAdmob_ID);
    EXPECT_TRUE(a.st().Logs);  // DisableDebugLogs defaults to true
    // Before initialisation these calls do nothing and are not kept for later either: the scene
    // start below adds "sdk init" and no request.
    m.LoadInterstitialAd();
    m.ShowInterstitialAd();
    m.Show_Left_SmallBanner();
    EXPECT_TRUE(a.sdk().empty());
    a.frame();  // scene start: InitAdmob
    EXPECT_EQ(a.sdk(), std::vector<std::string>{"sdk init"});
    EXPECT_EQ(a.trace.count("GR >>"), 0);
}

// The adapter's name decides which list is requested, and its state whether there is one at all.
// The third row's name fits both lists, so they run one after the other.
TEST(AdsManager, PreloadPerReadyAdapterInOrder) {
    struct Case {
        const char* name;
        ads::AdapterState state;
        // Order matters, as the lists are compared whole. In the third row the medium and bottom
        // banners appear twice, because an unanswered banner is replaced by a new load, while an
        // outstanding interstitial is not requested again.
        std::vector<std::string> loads;  // the kinds and units requested, in order
        bool initialised;
    } cases[] = {
        {"org.example.ads.SlogAdsKit",
         ads::AdapterState::Ready,
         {"banner create production-banner-medium", "load interstitial production-interstitial",
          "banner create production-banner-bottom-high"},
         true},
        {"org.example.mediation.ExampleClassAdapter",
         ads::AdapterState::Ready,
         {"banner create production-banner-top-left", "banner create production-banner-top-right",
          "banner create production-banner-medium",
          "load rewarded-interstitial production-rewarded-interstitial",
          "load rewarded production-rewarded", "load interstitial production-interstitial",
          "banner create production-banner-bottom-high"},
         true},
        // Both lists; the second finds the slots already requested except the banners.
        {"ExampleClass.SlogAdsKit",
         ads::AdapterState::Ready,
         {"banner create production-banner-top-left", "banner create production-banner-top-right",
          "banner create production-banner-medium",
          "load rewarded-interstitial production-rewarded-interstitial",
          "load rewarded production-rewarded", "load interstitial production-interstitial",
          "banner create production-banner-bottom-high", "banner create production-banner-medium",
          "banner create production-banner-bottom-high"},
         true},
        {"org.example.other.Adapter", ads::AdapterState::Ready, {}, false},
        {"org.example.ads.SlogAdsKit", ads::AdapterState::NotReady, {}, false},
    };
    for (auto& c : cases) {
        Ads a(Ads::settings_with({{"DisableDebugLogs", "false"}}));
        // Set before manager(), because the answer to initialisation carries these adapters.
        a.sdk_world().world().adapters = {{c.name, {c.state, "Timed out"}}};
        a.manager();
        // Stops right when initialisation completes. The requests made then are answered 0.5 s
        // later, so no failure or retry can add to the list.
        a.run(0.5);
        std::vector<std::string> loads;
        for (auto& l : a.sdk()) {
            // The space after "load" keeps "sdk loaded" lines out. substr(4) drops "sdk ".
            if (l.starts_with("sdk load ")) loads.push_back(l.substr(4));
            if (l.starts_with("sdk banner create ")) {
                std::string b = l.substr(4);
                // "banner create " is 14 characters, so the search starts at the unit and stops at
                // the space behind it. Size and position are cut off: "banner create
                // production-banner-medium" remains.
                loads.push_back(b.substr(0, b.find(' ', 14)));
            }
        }
        EXPECT_EQ(loads, c.loads) << c.name;
        EXPECT_EQ(a.m->is_admob_initialized(), c.initialised) << c.name;
        // Depends on the state alone. The ready adapter with an unknown name logs AdmobInitialized
        // too, although it requests nothing and leaves the manager uninitialised.
        if (c.state == ads::AdapterState::Ready)
            EXPECT_EQ(a.trace.count("GR >> AdmobInitialized"), 1);
        else
            EXPECT_EQ(a.trace.grep("GR >> Adapter"),
                      std::vector<std::string>{
                          std::string("log GR >> Adapter: Timed out not ready.Name=") + c.name});
    }
}

TEST(AdsManager, TestModeUsesTheTestRecord) {
    Ads a(Ads::settings_with({{"EnableTestModeAds", "true"}}));
    a.ready_manager();
    EXPECT_EQ(a.m->ADMOB_ID, &a.m->TestAdmob_ID);
    EXPECT_EQ(a.trace.count("sdk load interstitial test-interstitial"), 1);
    EXPECT_EQ(a.trace.count("sdk banner create test-banner-medium"), 1);
    // Searches the whole trace, so a production unit in a log or a banner line would be caught as
    // well as one in a request.
    EXPECT_EQ(a.trace.count("production-"), 0);
}

// The second manager is created inactive and then activated, so that the moment it comes alive can
// be checked on its own.
TEST(AdsManager, ASecondManagerRemovesItselfBeforeAnyStartUpStep) {
    Ads a;
    AdmobAdsManager& first = a.manager();
    a.frame();
    // A marker value: a manager's start-up writes -1 here, so a 5 that is still there at the end
    // proves the second one never got that far.
    a.rt->device().set_sleep_timeout(5);
    Object& o = a.object("Second", false);
    a.add<AdmobAdsManager>(o, "AdmobAdsManager");
    // Taken while the object exists; it is gone right after activation, and only this record can
    // still be asked.
    std::shared_ptr<const Life> life = o.life();
    a.rt->make_live(o);
    o.set_active(true);
    EXPECT_FALSE(life->alive);
    a.run(1);
    EXPECT_EQ(AdmobAdsManager::instance(*a.rt), &first);
    EXPECT_EQ(a.rt->device().sleep_timeout(), 5);
    // No second InitAdmob: one request and its one answer.
    EXPECT_EQ(a.trace.grep(" sdk init"), (std::vector<std::string>{"sdk init", "sdk initialised"}));
}

// Follows one interstitial from the preload to its close. The slot asks for the next ad when the
// current one opens, not when it closes.
TEST(AdsInterstitial, LoadShowOpenCloseAndTheNextRequest) {
    Ads a(Ads::settings_with({{"DisableDebugLogs", "false"}}));
    AdmobAdsManager& m = a.ready_manager();
    EXPECT_EQ(a.hs().iAdStatus, S::Loading);
    // The status is Loading since the preload, and that alone stops a second request.
    m.LoadInterstitialAd();  // stops at the outstanding request
    EXPECT_EQ(a.trace.count("sdk load interstitial"), 1);
    a.run(0.5);
    EXPECT_TRUE(m.IsInterstitialAdReady());
    EXPECT_EQ(a.hs().iAdStatus, S::Loading);  // a fill leaves the status alone
    EXPECT_EQ(a.trace.count("log Interstitial High ad loaded with response : {adapter"), 1);
    m.LoadInterstitialAd();  // ready: nothing
    EXPECT_EQ(a.trace.count("sdk load interstitial"), 1);

    std::size_t from = a.mark();
    m.ShowInterstitialAd();
    // Set by the show call itself, before the ad has opened, so that the coming pause is already
    // marked as the ad's.
    EXPECT_TRUE(m.minimized_by_ad_show());
    EXPECT_EQ(a.trace.grep("", from),
              (std::vector<std::string>{"log GR >> Admob_iAd_WillDisplay_H_Ecpm",
                                        "sdk show interstitial production-interstitial"}));
    a.frame();
    // Opened: the game is in the background, the slot requests the next ad at once.
    EXPECT_TRUE(a.rt->app_paused());
    EXPECT_EQ(a.trace.count("GR >> Admob_iAd_Displayed_H_Ecpm"), 1);
    // One request from the preload and one from the opened callback. The slot is not ready again
    // until the second is answered.
    EXPECT_EQ(a.trace.count("sdk load interstitial"), 2);
    EXPECT_EQ(a.hs().iAdStatus, S::Loading);
    EXPECT_FALSE(m.IsInterstitialAdReady());
    EXPECT_EQ(a.st().Int_Vesta.size(), 1u);  // the old retry went, the new request added one

    ASSERT_TRUE(a.sdk_world().close());
    // The close callback is only posted; running it resumes the game and clears the flag.
    a.settle();
    EXPECT_FALSE(a.rt->app_paused());
    EXPECT_FALSE(m.minimized_by_ad_show());  // the return was the ad's
    // A return to the game that an ad caused must not request an app-open ad.
    EXPECT_EQ(a.trace.count("sdk load app-open"), 0);
    EXPECT_EQ(a.hs().iAdStatus, S::Loading);
    EXPECT_EQ(a.errors(), 0);
}

TEST(AdsInterstitial, AFailedRequestSwitchesTheTierOffForGood) {
    Ads a;
    // Before ready_manager(), because the first request goes out as soon as initialisation
    // completes.
    a.fill("interstitial", false);
    AdmobAdsManager& m = a.ready_manager();
    a.run(0.5);
    EXPECT_EQ(a.trace.grep("error "),
              std::vector<std::string>{
                  "error interstitial ad failed to load an ad with error : No fill"});
    EXPECT_EQ(a.hs().iAdStatus, S::NoInventory);
    EXPECT_FALSE(a.st().Interstitial_HighEcpm);
    EXPECT_EQ(a.trace.count("sdk load interstitial"), 1);  // the retry stopped at the tier test
    // Ads are available again, but Interstitial_HighEcpm stays false after the failure. Load and
    // show both stop there, and the extra second shows that nothing follows late.
    a.fill("interstitial", true);
    m.LoadInterstitialAd();
    m.ShowInterstitialAd();
    a.run(1);
    EXPECT_EQ(a.trace.count("sdk load interstitial"), 1);
    EXPECT_EQ(a.trace.count("sdk show"), 0);
}

TEST(AdsInterstitial, NoNetworkChangesNothingAndALaterLoadStillWorks) {
    Ads a;
    // Switched off before initialisation completes, so the whole preload runs without a network.
    a.rt->device().set_network(false);
    AdmobAdsManager& m = a.ready_manager();
    // No network is not treated as a failed request: the status stays NotLoaded and the tier stays
    // on. That is what lets the load below go through once the network is back.
    EXPECT_EQ(a.hs().iAdStatus, S::NotLoaded);
    EXPECT_EQ(a.trace.count("sdk load"), 0);
    EXPECT_EQ(a.trace.count("sdk banner create"), 0);
    a.rt->device().set_network(true);
    m.LoadInterstitialAd();
    EXPECT_EQ(a.hs().iAdStatus, S::Loading);
    EXPECT_EQ(a.trace.count("sdk load interstitial"), 1);
}

// An interstitial that cannot be shown any more, or fails to show, is let go: the next load
// asks for a new one instead of waiting on an ad that never opens.
TEST(AdsInterstitial, AnAdThatCannotShowIsReleased) {
    Ads a;
    AdmobAdsManager& m = a.ready_manager();
    a.run(0.5);
    // The ad is dereferenced next, so a missing fill has to end the test here.
    ASSERT_TRUE(m.Interstitial_High_Ecpm);
    m.Interstitial_High_Ecpm->destroy();  // as an expired ad reports itself
    m.ShowInterstitialAd();
    EXPECT_FALSE(m.Interstitial_High_Ecpm);
    // Letting the ad go must also reset the status. A fill leaves it at Loading, and with that
    // value the next load would take the request for outstanding and stop.
    EXPECT_EQ(a.hs().iAdStatus, S::NotLoaded);
    // The show never happened, so no pause will follow. A flag left up would stay set with no ad
    // on screen.
    EXPECT_FALSE(m.minimized_by_ad_show());
    m.LoadInterstitialAd();
    // The preload's request and the one just made.
    EXPECT_EQ(a.trace.count("sdk load interstitial"), 2);
    a.run(0.5);

    // Another full-screen ad holds the screen: the show fails and the ad is let go.
    auto blocker = m.Interstitial_High_Ecpm;
    m.ShowInterstitialAd();
    // The first ad opens here, and its opened step requests the one that becomes second.
    a.frame();
    m.LoadInterstitialAd();  // Loading again (the opened step asked for the next one)
    a.run(0.5);
    auto second = m.Interstitial_High_Ecpm;
    ASSERT_TRUE(second);
    second->show();  // straight through the SDK while the first is still on screen
    // Delivers the failed show. The handler clears the slot and the status as in the expired case
    // above, so the slot can be loaded again.
    a.frame();
    EXPECT_FALSE(m.Interstitial_High_Ecpm);
    EXPECT_EQ(a.hs().iAdStatus, S::NotLoaded);
    EXPECT_EQ(a.trace.count("error interstitial ad failed to show with error : Another"), 1);
}

// The unit's name picks the slot: the interstitial unit marks iAdStatus, the rewarded one
// rAdStatus. Each call also raises its own Vesta flag and takes the matching high tier out of use.
TEST(AdsInterstitial, SecondaryNetworkLoadedEntryPoint) {
    Ads a;
    // Initialisation has not completed here, and the entry point does not depend on it.
    AdmobAdsManager& m = a.manager();
    m.OnVestaAdsAdLoaded("production-vesta-interstitial");
    EXPECT_EQ(a.hs().iAdStatus, S::Loaded);
    EXPECT_TRUE(a.st().VestaAds);
    EXPECT_FALSE(a.st().Interstitial_HighEcpm);
    m.OnVestaAdsAdLoaded("production-vesta-rewarded");
    EXPECT_EQ(a.hs().rAdStatus, S::Loaded);
    EXPECT_TRUE(a.st().VestaRewarded);
    EXPECT_FALSE(a.st().RewardVideo_High_Ecpm);
    // Traced once per call even though DisableDebugLogs is at its default, so this line does not
    // pass through the Logs switch that silences the event texts.
    EXPECT_EQ(a.trace.count("log Enter1"), 2);
}

}  // namespace
}  // namespace slog::test
