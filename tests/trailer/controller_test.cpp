// The trailer-mission controller: scene start, the rig's start, the skip, pause and the buttons.
#include "fixture.h"

namespace slog::test {
namespace {

// Trace lines in the given order, each after the previous one.
void expect_in_order(const Trace& t, std::vector<std::string> parts, std::size_t from = 0) {
    std::size_t at = from;
    for (auto& p : parts) {
        std::size_t i = t.index(p, at);
        ASSERT_LT(i, t.lines.size()) << "missing, or out of order: " << p;
        at = i + 1;
    }
}

TEST(GamePlayparking, SceneStartHidesTheControlsOpensTheLevelAndPlacesNothing) {
    Haul h;
    h.with_ads();
    h.rt->set_time_scale(0.5f);
    h.rt->set_volume(0.3f);
    h.play(6, 1, /*bindings=*/false);
    GamePlayparking& gp = h.gp();
    EXPECT_EQ(h.rt->time_scale(), 1);
    EXPECT_EQ(h.rt->volume(), 1);
    EXPECT_EQ(h.rt->device().target_frame_rate(), 0);
    EXPECT_FALSE(gp.UI101->active());
    for (int n = 0; n < 10; ++n) EXPECT_EQ(gp.Levels[n].active(), n == 6) << n;
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(gp.Players[i].active()) << i;
    EXPECT_FALSE(h.trailer().active());
    EXPECT_EQ(h.trace.count(" place "), 0);
    EXPECT_EQ(h.ads.calls, std::vector<std::string>{"hide-small"});
    h.until(5);  // no banner is asked for later either
    EXPECT_EQ(h.ads.calls.size(), 1u);
    EXPECT_EQ(h.errors(), 0);
}

TEST(GamePlayparking, L2StartPlacesTruckAndTrailerCoupledAndSetsTheTrailerCamera) {
    Haul h;
    h.play(5, 2, false);
    GamePlayparking& gp = h.gp();
    std::size_t from = h.trace.lines.size();
    gp.L2_Start();
    expect_in_order(
        h.trace,
        {"active TrailerMission:Levels/Level1/L2Dummy false",
         "active TrailerMission:Levels/Level1/CuttingObjects false",
         "active TrailerMission:Levels/Level1/WoodMan false",
         "active TrailerMission:Levels/Level1/L2Tree true", "place TrailerMission:Truck2",
         "place TrailerMission:Trailer", "active TrailerMission:Truck2 true",
         "active TrailerMission:Trailer true", "active TrailerMission:Yard/Arrows1 true",
         "chasecam TrailerMission:ChaseCam 16 4"},
        from);
    EXPECT_TRUE(gp.ChaseCam->active_self());
    Object& truck = gp.Players[2];
    EXPECT_EQ(truck.position(), gp.Start_Position[5].position());
    EXPECT_EQ(truck.rotation(), gp.Start_Position[5].rotation());
    EXPECT_EQ(h.trailer().position(), gp.Trailer_Start_Position[0].position());
    // The trailer camera is the one the player sees, and it follows the truck in play.
    auto* cam = gp.ChaseCam->get<ChaseCamera>();
    EXPECT_EQ(gp.Trailer_Cam.raw(), gp.ChaseCam.raw());
    EXPECT_EQ(cam->distance(), 16);
    EXPECT_EQ(cam->height(), 4);
    EXPECT_EQ(cam->target.raw(), &truck);
    EXPECT_FALSE(gp.UI101->active());  // the controls wait for L1_Skip

    // Called again mid-drive, the rig comes back to the yard at rest.
    h.rt->input().throttle = 1;
    h.until(3);
    h.rt->input().throttle = 0;
    ASSERT_GT(h.body(truck).velocity.length(), 1);
    gp.L2_Start();
    EXPECT_EQ(h.body(truck).velocity.length(), 0);
    EXPECT_EQ(truck.position(), gp.Start_Position[5].position());
    h.until(3.1);
    EXPECT_LT(flat(coupling_of(h.hitch()), h.hitch().hitch_point(truck)), 1e-3);
    EXPECT_EQ(h.errors(), 0);
}

// Every level's truck start is the pose whose hitch meets the one trailer start.
TEST(TrailerScene, EveryLevelStartsCoupledInTheYard) {
    Haul h;
    for (int n = 0; n < 10; ++n) {
        h.play(n, n % 4);
        Object& truck = h.truck();
        ASSERT_TRUE(truck.active()) << n;
        ASSERT_TRUE(h.trailer().active()) << n;
        EXPECT_LT(flat(coupling_of(h.hitch()), h.hitch().hitch_point(truck)), 1e-3) << n;
        EXPECT_LT(std::abs(h.hitch().angle()), 1e-4) << n;
        // Level 0 keeps its intro; every other level hands over the controls at once.
        EXPECT_EQ(h.gp().UI101->active(), n != 0) << n;
        EXPECT_EQ(h.gp().Start_Cam[0].active(), n == 0) << n;
        // The direction arrows stand in the yard, seen on every level once they are shown.
        EXPECT_TRUE(h.gp().Arrows[1].active()) << n;
        EXPECT_EQ(h.gp().Arrows[0].active(), n != 0) << n;
    }
    EXPECT_EQ(h.errors(), 0);
}

TEST(GamePlayparking, L1SkipStopsEverySequenceIncludingACompletion) {
    Haul h;
    h.play(2, 0, false);
    GamePlayparking& gp = h.gp();
    gp.start_sequence("Complete_Level1");
    gp.start_sequence("L3_Finish_point");
    gp.start_sequence("Neutral_Btn");
    gp.start_sequence("Delay_Cam_L1");
    gp.L7();
    h.until(2.5);
    EXPECT_TRUE(gp.Fade_panel->active());  // L3_Finish_point is under way
    std::size_t from = h.trace.lines.size();
    gp.L1_Skip();
    expect_in_order(
        h.trace,
        {"active TrailerMission:Levels/Level0/IntroCam false",
         "active TrailerMission:Canvas/UI101 true", "active TrailerMission:Yard/Arrows0 true"},
        from);
    EXPECT_TRUE(gp.ChaseCam->active_self());
    EXPECT_FALSE(gp.Skip_L1_Btn->active());
    h.until(30);
    EXPECT_FALSE(gp.Game_Panels[0].active());
    EXPECT_FALSE(gp.High_Speed_Btn->active());
    EXPECT_FALSE(gp.Skip_L1_Btn->active());
    EXPECT_EQ(h.trace.count(" store "), 0);
    EXPECT_EQ(h.trace.count("Walk true"), 0);
    // A run stopped before paying has not counted: the level can still be finished.
    gp.start_sequence("Complete_Level1");
    h.until(33.1);
    EXPECT_TRUE(gp.Game_Panels[0].active());
    EXPECT_EQ(h.store.get_int("Level2"), 1);
}

TEST(GamePlayparking, PauseFreezesALevelEventAtItsWaitAndResumeLetsItFinish) {
    Haul h;
    h.with_ads();
    h.play(5);
    GamePlayparking& gp = h.gp();
    h.ads.calls.clear();
    gp.start_sequence("Level6_Delay");  // 6.5 s, then the completion's 3 s
    h.rt->input().throttle = 1;
    h.until(4);
    std::size_t from = h.trace.lines.size();
    gp.Pause0();
    EXPECT_TRUE(gp.Pause_Panel->active());
    EXPECT_EQ(h.rt->time_scale(), 0);
    EXPECT_EQ(h.ads.calls,
              (std::vector<std::string>{"load-medium", "show-medium bottom-left", "interstitial"}));
    Vec3 parked = h.truck().position();
    h.until(60);
    EXPECT_EQ(h.truck().position(), parked);  // the clock stands, so does the rig
    EXPECT_FALSE(gp.Game_Panels[0].active());
    EXPECT_EQ(h.trace.count("drag "), 0);  // the pause brakes nothing
    gp.Resume();
    EXPECT_FALSE(gp.Pause_Panel->active());
    EXPECT_EQ(h.rt->time_scale(), 1);
    EXPECT_EQ(h.ads.calls.back(), "hide-medium");
    h.until(60 + 5.49);
    EXPECT_FALSE(gp.Game_Panels[0].active());
    h.until(60 + 5.5);
    EXPECT_TRUE(gp.Game_Panels[0].active());
    EXPECT_NEAR(h.since("CompletePanel true", from), 65.5, 1e-3);
    EXPECT_EQ(h.errors(), 0);
}

TEST(GamePlayparking, HomeLoadsTheMainMenuByNameAndLeavesTheMusicAlone) {
    Haul h;
    h.rt->load_scene("Splash");
    h.rt->step(16667);
    h.rt->run_until([&] { return h.rt->active_scene()->name() == "MainMenu"; }, 9);
    h.with_ads();
    h.play(3);
    int music = h.trace.count("play DontDestroyOnLoad") + h.trace.count("stop DontDestroyOnLoad");
    h.ads.calls.clear();
    h.gp().Home();
    EXPECT_EQ(h.ads.calls, std::vector<std::string>{"hide-medium"});
    EXPECT_EQ(h.trace.count("play DontDestroyOnLoad") + h.trace.count("stop DontDestroyOnLoad"),
              music);
    h.rt->step(16667);
    EXPECT_EQ(h.rt->active_scene()->name(), "MainMenu");
}

TEST(GamePlayparking, RestartAndHomeWorkWhileTheSceneStandsStill) {
    Haul h;
    h.play(4);
    h.gp().start_sequence("Complete_Level1");
    h.until(8);
    ASSERT_EQ(h.rt->time_scale(), 0);
    h.with_ads();
    h.gp().Restart();
    // The panel's medium banner goes too: left up it would cover the next run's steering.
    EXPECT_EQ(h.ads.calls, std::vector<std::string>{"hide-medium"});
    h.rt->step(16667);
    EXPECT_EQ(h.trace.count("scene TrailerMission 6"), 2);
    EXPECT_EQ(h.rt->time_scale(), 1);
    EXPECT_TRUE(h.gp().Levels[4].active());
    EXPECT_FALSE(h.gp().paid());
}

TEST(GamePlayparking, ButtonsReachTheVehicleAtTheCurrentIndex) {
    Haul h;
    h.play(1, 3);
    GamePlayparking& gp = h.gp();
    h.body(gp.Players[3]).set_drag(3);
    h.body(gp.Players[0]).set_drag(3);
    gp.Neutral_Truck1();
    EXPECT_EQ(h.body(gp.Players[3]).drag(), 0.01f);
    EXPECT_EQ(h.body(gp.Players[0]).drag(), 3);
    gp.Horn_On();
    EXPECT_TRUE(gp.Horn->is_playing());
    gp.Horn_Off();
    EXPECT_FALSE(gp.Horn->is_playing());
    gp.Steering();
    EXPECT_EQ(h.store.get_int("MyControl"), 1);
    EXPECT_EQ(control_mode(*h.rt), ControlMode::SteeringWheel);
    gp.Touch();
    EXPECT_EQ(h.store.get_int("MyControl"), 0);
    EXPECT_EQ(control_mode(*h.rt), ControlMode::TouchScreen);

    double start = h.now();
    gp.start_sequence("Neutral_Btn");
    h.until(start + 2.99);
    EXPECT_FALSE(gp.High_Speed_Btn->active());
    h.until(start + 3);
    EXPECT_TRUE(gp.High_Speed_Btn->active());
    EXPECT_FALSE(gp.High_Speed_Btn1->active());
}

// The truck has no mission controller here: zones of the mission's tags do nothing to it.
TEST(GamePlayparking, TheTrucksTriggerHandlerReactsToNoZone) {
    Haul h;
    h.play(0);
    Object& truck = h.truck();
    for (const char* tag : {"Finish", "mud", "SpeedDown", "Splash", "Day"}) {
        Object& z = h.rt->active_scene()->create(std::string("Zone") + tag);
        z.set_tag(tag);
        h.rt->add_component(z, "BoxZone");
        z.set_position({0, -500, 0});
        h.rt->make_live(z);
        for (int kind : {0, 1, 2}) Physics::report(*h.rt, truck, z, kind);
    }
    h.until(5);
    EXPECT_EQ(h.body(truck).drag(), 0.01f);
    EXPECT_EQ(h.trace.count("drag "), 0);
    EXPECT_EQ(h.errors(), 0);
}

}  // namespace
}  // namespace slog::test
