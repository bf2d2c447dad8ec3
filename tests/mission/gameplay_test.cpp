// The mission controller: scene start, moving on, pause and the scene's buttons.
#include "fixture.h"
#include "platform/engine/scene_file.h"

namespace slog::test {
namespace {

// Trace lines in the given order, each after the previous one.
void expect_in_order(const Trace& t, std::vector<std::string> parts) {
    std::size_t at = 0;
    for (auto& p : parts) {
        std::size_t i = t.index(p, at);
        ASSERT_LT(i, t.lines.size()) << "missing, or out of order: " << p;
        at = i + 1;
    }
}

TEST(GamePlay1, SceneStartPlacesTheSelectedVehicleOnTheLevelsStart) {
    Game g;
    // A start point turned in the editor: the vehicle takes its rotation as well.
    auto scene = load_scene_file(*g.rt, scenes_dir() / "SampleScene.json", 4);
    Object* sp = scene->find("Levels/Level4/StartPoint");
    ASSERT_NE(sp, nullptr);
    sp->set_local_rotation(Quat::euler(0, 30, 0));
    sp->set_local_position({3, 0, 7});
    carried(*g.rt).mission_level = 4;
    carried(*g.rt).vehicle = 2;
    g.rt->set_time_scale(0.5f);
    g.rt->activate_scene(std::move(scene));

    GamePlay1& gp = g.gp();
    Object& truck = gp.Players[2];
    Object& start = gp.Start_Position[4];
    EXPECT_TRUE(truck.active());
    EXPECT_EQ(truck.position(), start.position());
    EXPECT_EQ(truck.rotation(), start.rotation());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gp.Players[i].active(), i == 2);
    for (int n = 0; n < 10; ++n) EXPECT_EQ(gp.Levels[n].active(), n == 4);
    EXPECT_EQ(g.rt->time_scale(), 1);
    EXPECT_EQ(g.rt->device().target_frame_rate(), 0);
    EXPECT_TRUE(gp.UI101->active());  // left as the scene has it until the intro
    EXPECT_FALSE(gp.seat_belt_sound->active());
    expect_in_order(
        g.trace, {"timescale 1", "volume 1", "active SampleScene:Levels/Level4 true",
                  "active SampleScene:Canvas/Loading true",
                  "copy Terain0 SampleScene:Terain0(Clone)", "copy props SampleScene:props(Clone)",
                  "place SampleScene:Truck2", "active SampleScene:Truck2 true"});
    // The gameplay camera follows the vehicle that was placed.
    EXPECT_EQ(gp.ChaseCam->get<ChaseCamera>()->target.raw(), &truck);
    EXPECT_EQ(g.errors(), 0);
}

TEST(GamePlay1, LevelZeroHidesTheControlsAndSoundsTheSeatBelt) {
    Game g;
    g.play(0);
    EXPECT_FALSE(g.gp().UI101->active());
    EXPECT_TRUE(g.gp().seat_belt_sound->active());
    EXPECT_EQ(g.trace.count("play SampleScene:Audio/SeatBeltSound click"), 1);
}

TEST(GamePlay1, NextReloadsForTheFollowingLevelUntilTheLast) {
    Game g;
    g.launch();
    g.play(8);
    g.gp().next();
    EXPECT_EQ(carried(*g.rt).mission_level, 9);
    g.rt->step(16667);
    EXPECT_EQ(g.rt->active_scene()->name(), "SampleScene");
    EXPECT_TRUE(g.gp().Levels[9].active());
    EXPECT_FALSE(g.gp().Levels[8].active());
    EXPECT_EQ(g.trace.count("scene SampleScene 4"), 2);

    int plays = g.trace.count("play DontDestroyOnLoad");
    g.gp().next();
    g.rt->step(16667);
    EXPECT_EQ(g.rt->active_scene()->name(), "MainMenu");
    EXPECT_EQ(carried(*g.rt).mission_level, 9);
    EXPECT_EQ(g.trace.count("play DontDestroyOnLoad"), plays + 1);
}

TEST(GamePlay1, RestartAndRestartZoneReplayTheSameLevel) {
    Game g;
    g.play(6);
    g.gp().Restart();
    g.rt->step(16667);
    EXPECT_EQ(g.trace.count("scene SampleScene 4"), 2);
    EXPECT_TRUE(g.gp().Levels[6].active());
    EXPECT_EQ(g.trace.count("You left the route"), 0);  // the player chose to restart
    g.enter(g.zone("restart"));
    EXPECT_TRUE(g.rt->load_pending());
    g.rt->step(16667);
    g.t0 = g.rt->now_us() * 1e-6;
    EXPECT_EQ(g.trace.count("scene SampleScene 4"), 3);
    EXPECT_EQ(carried(*g.rt).mission_level, 6);
    // The level that starts again says why, over its loading overlay, for 3 s.
    Object& again = *g.rt->find("Canvas/Notice/Text");
    EXPECT_TRUE(again.active());
    EXPECT_TRUE(g.gp().load0->active());
    EXPECT_EQ(again.get<UIText>()->text(), GamePlay1::kLeftRouteNotice);
    g.until(2.9);
    EXPECT_TRUE(again.active());
    g.until(3.05);
    EXPECT_FALSE(again.active());
    // Once: the next reload, by the button, says nothing.
    g.gp().Restart();
    g.rt->step(16667);
    g.rt->run_for(0.1);
    EXPECT_FALSE(g.rt->find("Canvas/Notice/Text")->active());
    EXPECT_EQ(g.trace.count("text SampleScene:Canvas/Notice/Text You left the route"), 1);
}

TEST(GamePlay1, PauseBrakesTheSelectedAndStockTrucksAndResumeGivesTheirDragBack) {
    Game g;
    g.play(2, 3);
    GamePlay1& gp = g.gp();
    g.body(gp.Players[3]).set_drag(1.2f);  // in a speed zone when the pause begins
    g.body(gp.Players[0]).set_drag(4.0f);  // braked at a finish earlier
    gp.Pause0();
    EXPECT_TRUE(gp.Pause_Panel->active());
    EXPECT_TRUE(gp.adspanell->active());
    for (int i : {0, 1, 3}) EXPECT_EQ(g.body(gp.Players[i]).drag(), 10) << i;
    EXPECT_EQ(g.body(gp.Players[2]).drag(), 0.01f);
    gp.Pause0();  // a second press keeps the drags of the first
    gp.Resume();
    EXPECT_FALSE(gp.Pause_Panel->active());
    EXPECT_TRUE(gp.adspanell->active());
    EXPECT_EQ(g.body(gp.Players[3]).drag(), 1.2f);
    EXPECT_EQ(g.body(gp.Players[0]).drag(), 4.0f);
    EXPECT_EQ(g.body(gp.Players[1]).drag(), 0.01f);
}

TEST(GamePlay1, DragSetWhilePausedIsKeptOnResume) {
    Game g;
    g.play(2);
    g.gp().Pause0();
    Object& mud = g.zone("mud");
    g.leave(mud);  // the exit releases the truck while the panel is open
    EXPECT_EQ(g.drag(), 0.01f);
    g.body(g.gp().Players[1]).set_drag(3.0f);  // Stuck, from a scene button
    g.gp().Resume();
    EXPECT_EQ(g.drag(), 0.01f);
    EXPECT_EQ(g.body(g.gp().Players[1]).drag(), 3.0f);
}

TEST(GamePlay1, PauseDoesNotHoldUpTheIntro) {
    Game g;
    g.play(5);
    g.gp().Pause0();
    g.until(2.0);
    EXPECT_FALSE(g.gp().load0->active());
    EXPECT_TRUE(g.gp().L6_L7_Tree->active());
    EXPECT_NEAR(g.since("active SampleScene:Canvas/Loading false"), 2.0, 1e-3);
}

TEST(GamePlay1, WithoutMenuMusicOrAdsEveryButtonStillWorks) {
    Game g;  // the mission scene on its own: no splash, no ad manager
    g.play(1);
    GamePlay1& gp = g.gp();
    EXPECT_TRUE(g.player().active());
    gp.Pause0();
    gp.Resume();
    g.until(2.5);
    EXPECT_TRUE(gp.UI101->active());
    gp.Home();
    g.rt->step(16667);
    EXPECT_EQ(g.rt->active_scene()->name(), "MainMenu");
    EXPECT_EQ(g.errors(), 0);
}

// Stands in for the ad mediation manager until the ads layer exists.
struct FakeAds : AdsMediation {
    std::vector<std::string> calls;
    void Load_Left_SmallBanner() override { calls.push_back("load"); }
    void Show_Left_SmallBanner() override { calls.push_back("show"); }
    void Hide_Left_SmallBannerEvent() override { calls.push_back("hide"); }
    void Hide_Left_SmallBannerBottomEvent() override { calls.push_back("hide-bottom"); }
    void LoadMediumBanner() override { calls.push_back("load-medium"); }
    void ShowMediumBanner(BannerPosition) override { calls.push_back("show-medium"); }
    void showmediumbanner() override { calls.push_back("showmedium"); }
    void HideMediumBannerEvent() override { calls.push_back("hide-medium"); }
    void ShowInterstitialAd() override { calls.push_back("interstitial"); }
};

TEST(GamePlay1, SmallBannerCallsGoThroughTheSingletonWhileItIsPresent) {
    Game g;
    FakeAds ads;
    Object& holder = g.rt->survivors().create("AdsManager");
    carried(*g.rt).ads = Ref<AdsMediation>(&ads, holder.life());
    g.play(4);
    g.until(0.99);
    EXPECT_TRUE(ads.calls.empty());
    g.until(1.0);
    EXPECT_EQ(ads.calls, (std::vector<std::string>{"load", "show"}));
    g.gp().Pause0();
    EXPECT_EQ(ads.calls.back(), "hide");
    g.until(2);
    g.gp().Resume();
    g.until(2.99);
    EXPECT_EQ(ads.calls.size(), 3u);
    g.until(3);
    EXPECT_EQ(ads.calls, (std::vector<std::string>{"load", "show", "hide", "load", "show"}));
    // The completion takes the small banner away when its panel shows.
    g.gp().start_sequence("Complete_Level");
    g.until(5.99);
    EXPECT_EQ(ads.calls.size(), 5u);
    g.until(6);
    EXPECT_EQ(ads.calls.size(), 6u);
    EXPECT_EQ(ads.calls.back(), "hide");

    // A destroyed manager reads as absent: the calls are skipped and the rest still runs.
    g.rt->destroy(holder);
    g.gp().Pause0();
    EXPECT_TRUE(g.gp().Pause_Panel->active());
    EXPECT_EQ(ads.calls.size(), 6u);
    EXPECT_EQ(g.errors(), 0);
}

TEST(GamePlay1, ControlModeButtonsWriteTheKeyAndSetTheKit) {
    Game g;
    g.play(1);
    g.gp().Steering();
    EXPECT_EQ(g.store.get_int("MyControl"), 1);
    EXPECT_EQ(control_mode(*g.rt), ControlMode::SteeringWheel);
    g.gp().Touch();
    EXPECT_EQ(g.store.get_int("MyControl"), 0);
    EXPECT_EQ(control_mode(*g.rt), ControlMode::TouchScreen);
}

TEST(GamePlay1, HornNeutralAndStuck) {
    Game g;
    g.play(1, 1);
    GamePlay1& gp = g.gp();
    gp.Horn_On();
    EXPECT_TRUE(gp.Horn->is_playing());
    gp.Horn_Off();
    EXPECT_FALSE(gp.Horn->is_playing());
    gp.play[1].Stuck();
    EXPECT_EQ(g.drag(), 3.0f);
    gp.Neutral_Truck1();
    EXPECT_EQ(g.drag(), 0.01f);
}

}  // namespace
}  // namespace slog::test
