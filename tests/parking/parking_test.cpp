// The parking scene controller and its vehicles' trigger handler.
#include <fstream>

#include "front/ads_double.h"
#include "mission/fixture.h"
#include "parking/ParkingMode.h"

namespace slog::test {
namespace {

// Looks the controller up on every call, so after Next or Restart a test gets the one in the newly
// loaded scene. A ParkingMode must be present: without one the cast gives null, which is then
// dereferenced.
ParkingMode& pm(Game& g) {
    return *dynamic_cast<ParkingMode*>(g.rt->find_component("ParkingMode"));
}
// The level has to be set before the load, because the scene picks its level root from the carried
// state as it starts.
void play(Game& g, int level) {
    carried(*g.rt).parking_level = level;
    g.load("ParkingMode");
}
// Takes the truck from the controller's own level table, so it follows the level carried at the
// time of the call: level 3 gives player[1]. The truck is hidden during the first second after the
// load.
Object& truck(Game& g) {
    int v = ParkingMode::vehicle_for_level(carried(*g.rt).parking_level).vehicle;
    return pm(g).player[v];
}
Object& zone_of(Game& g, const std::string& tag) {
    return g.zone(tag);
}
// Reports the contact straight to Physics, so a test chooses the moment and the truck need not be
// driven to the zone.
void enter(Game& g, Object& car, Object& zone) {
    Physics::report(*g.rt, car, zone, 0);
}

// The row number is the level. The truck appears 1 s after the load, so the checks at 0.99 s and
// 1.01 s sit on both sides of that step, and the loading panel goes away with it.
TEST(Parking, EachLevelPlacesItsOwnTruckInItsOrder) {
    struct Case {
        int vehicle;
        // True when the truck is moved to its start point before it is switched on; only level 0
        // does it in that order.
        bool place_first;
    } table[] = {{0, true},  {1, false}, {0, false}, {1, false}, {0, false},
                 {1, false}, {1, false}, {0, false}, {0, false}, {1, false}};
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        Game g;
        carried(*g.rt).vehicle = 3;  // the garage's choice plays no part here
        play(g, n);
        ParkingMode& p = pm(g);
        EXPECT_TRUE(p.Levels[n].active());
        EXPECT_TRUE(p.load0->active());
        g.until(0.99);
        EXPECT_FALSE(p.player[0].active_self());
        EXPECT_FALSE(p.player[1].active_self());
        g.until(1.01);
        Object& car = p.player[table[n].vehicle];
        EXPECT_TRUE(car.active_self());
        // There are two trucks, so 1 minus the index is the other one, which must stay hidden.
        EXPECT_FALSE(p.player[1 - table[n].vehicle].active_self());
        EXPECT_FALSE(p.load0->active());
        EXPECT_LE(distance(car.position(), p.player_Pos[n].position()), 1e-3);
        std::size_t placed = g.trace.index("place " + car.path());
        std::size_t shown = g.trace.index("active " + car.path() + " true");
        // The order is read from the trace: a smaller index means the line was written earlier.
        EXPECT_EQ(placed < shown, table[n].place_first);
        EXPECT_EQ(g.errors(), 0);
    }
}

// Eleven level roots, eleven start points: a level number past the table gets no truck.
std::string eleven_levels_scene() {
    // Three pieces of JSON grown in one loop: the level objects, the list of their names and the
    // list of paths to their start points. Each object ends with a comma, so the final text must
    // go on with another object, which is T0.
    std::string levels, starts, objects;
    for (int n = 0; n < 11; ++n) {
        std::string l = "L" + std::to_string(n);
        objects += R"({"name": ")" + l + R"(", "active": false, "children": [{"name": "Start",
            "position": [)" +
                   std::to_string(n * 10) + R"(, 0, 0]}]},)";
        // The comma goes before every name but the first, giving "L0", "L1" and so on without one
        // at the end.
        levels += (n ? ", \"" : "\"") + l + "\"";
        starts += (n ? ", \"" : "\"") + l + "/Start\"";
    }
    // Holds the rest of an object whose opening brace and name are written by the caller, so T0
    // and T1 share it. Both start hidden and refer to the controller by its name, M, and their
    // first child is the one the goal switches on.
    std::string truck = R"(, "tag": "Player", "active": false, "components": [
        {"type": "RigidBody", "fields": {}},
        {"type": "ParkingPlayerScript", "fields": {"park": "M"}}],
        "children": [{"name": "Lights", "active": false}]})";
    return R"({"name": "Park", "objects": [)" + objects + R"(
        {"name": "T0")" +
           truck + R"(, {"name": "T1")" + truck + R"(,
        {"name": "UI"}, {"name": "Fade", "active": false}, {"name": "Load"},
        {"name": "Ads", "active": false}, {"name": "Done", "active": false},
        {"name": "Paused", "active": false},
        {"name": "C0", "active": false}, {"name": "C1", "active": false},
        {"name": "C2", "active": false},
        {"name": "Total", "components": [{"type": "UIText", "fields": {}}]},
        {"name": "M", "components": [{"type": "ParkingMode", "fields": {
          "UI101": "UI", "fadepanel": "Fade", "load0": "Load", "adsloading": null,
          "adspanell": "Ads", "Levels": [)" +
           levels + R"(], "panels": ["Done", "Paused"],
          "player": ["T0", "T1"], "player_Pos": [)" +
           starts + R"(],
          "coins": ["C0", "C1", "C2"], "totalCoins": "Total"}}]}],
      "templates": []})";
}

// Runs on its own Runtime over a scene written to a temporary folder. Level 10 has a root and a
// start point, yet neither truck is shown or placed; the loading panel still goes away and nothing
// is logged as an error.
TEST(Parking, LevelTenAndAboveHasNoTruckButStillLoads) {
    auto dir = std::filesystem::temp_directory_path() /
               ("slog-park-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete before the Runtime reads them.
    std::ofstream(dir / "build_order.txt") << "Park\n";
    std::ofstream(dir / "Park.json") << eleven_levels_scene();
    // The config holds plain pointers to the store and the trace, so both are declared before the
    // Runtime and outlive it.
    MemoryStore store;
    Trace trace;
    Runtime::Config cfg;
    cfg.classes = &game_classes();
    cfg.store = &store;
    cfg.scenes_dir = dir;
    cfg.trace = &trace;
    Runtime rt(cfg);
    carried(rt).parking_level = 10;
    rt.load_scene("Park");
    rt.step(16667);
    // Runs past the 1 s mark at which a truck would have appeared.
    rt.run_for(1.5);
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(rt.find("L10")->active());
    EXPECT_FALSE(rt.find("T0")->active_self());
    EXPECT_FALSE(rt.find("T1")->active_self());
    EXPECT_FALSE(rt.find("Load")->active_self());
    EXPECT_EQ(trace.count(" place "), 0);
    EXPECT_EQ(trace.count(" error "), 0);
    // Its completion key is Level010, and Next on the last of eleven goes home.
    auto& p = *dynamic_cast<ParkingMode*>(rt.find_component("ParkingMode"));
    p.Complete1();
    // The key is "Level0" followed by the number, not a number padded to two digits: level 3 gives
    // Level03 and level 10 gives Level010.
    EXPECT_EQ(store.get_int("Level010"), 1);
    EXPECT_FALSE(store.has_key("Level10"));
    p.Next();
    rt.step(16667);
    EXPECT_EQ(carried(rt).parking_level, 10);
}

// With the goal at 1.5 s, the panel and the reward come at 5.5 s, the coins at 7.5, 7.7 and 7.9 s,
// and the total at 8.1 s. The balance goes from 200 to 200 + 1500 = 1700.
TEST(Parking, GoalTimelineAndReward) {
    Game g;
    g.store.set_int("TotalCash", 200);
    play(g, 3);
    g.until(1.5);
    Object& car = truck(g);
    Object& goal = zone_of(g, "Finish1");
    // Measured from t0, as until expects, so the later times can be written as offsets from the
    // goal.
    const double t_goal = g.rt->now_us() * 1e-6 - g.t0;
    enter(g, car, goal);
    ParkingMode& p = pm(g);
    EXPECT_FALSE(p.UI101->active_self());
    EXPECT_TRUE(car.first_child().active_self());
    EXPECT_EQ(car.get<RigidBody>()->drag(), 10);
    g.until(t_goal + 3.99);
    EXPECT_FALSE(p.panels[0].active_self());
    EXPECT_FALSE(g.store.has_key("Level03"));
    g.until(t_goal + 4.01);
    EXPECT_TRUE(p.panels[0].active_self());
    EXPECT_EQ(g.rt->volume(), 0);
    // Stored with the panel, in one group: pressing Next at once keeps both.
    EXPECT_EQ(g.store.get_int("Level03"), 1);
    EXPECT_EQ(g.store.get_int("TotalCash"), 1700);
    // The panel's time is taken from the trace, so the coin checks below do not depend on where
    // until stopped.
    const double panel = g.since("active ParkingMode:Canvas/CompletePanel true");
    EXPECT_NEAR(panel, t_goal + 4, 1e-3);
    EXPECT_LT(g.trace.index("store Level03 1"), g.trace.index("store TotalCash 1700"));
    g.until(t_goal + 7);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(g.since("active " + p.coins[i].path() + " true"), panel + 2 + 0.2 * i, 1e-3);
    EXPECT_NEAR(g.since("text " + p.totalCoins->object().path() + " 1500"), panel + 2.6, 1e-3);
    // A second goal, or the panel asked for again, pays nothing more.
    enter(g, car, goal);
    p.Complete1();
    // Long enough for a second run to show itself: a goal at 7 s would bring its panel at 11 s and
    // its total at 13.6 s after the first.
    g.until(t_goal + 14);
    EXPECT_EQ(g.store.get_int("TotalCash"), 1700);
    // The 200 set at the start is not traced, so the one line is the reward.
    EXPECT_EQ(g.trace.count("store TotalCash"), 1);
    EXPECT_EQ(g.errors(), 0);
}

// Adding 1500 to INT_MAX - 10 would overflow an int; the balance stops at INT_MAX, so only 10 of
// the reward is added.
TEST(Parking, RewardIsCappedAtTheLargestBalance) {
    Game g;
    g.store.set_int("TotalCash", INT_MAX - 10);
    play(g, 0);
    pm(g).Complete1();
    EXPECT_EQ(g.store.get_int("TotalCash"), INT_MAX);
}

TEST(Parking, FailZoneFadesAndReloadsNineSecondsLater) {
    Game g;
    play(g, 5);
    g.until(2);
    Object& car = truck(g);
    enter(g, car, zone_of(g, "Fail0"));
    EXPECT_TRUE(pm(g).fadepanel->active_self());
    EXPECT_EQ(car.get<RigidBody>()->drag(), 10);
    const double t_fail = g.rt->now_us() * 1e-6 - g.t0;
    // Remembers the end of the trace, so that the search below skips the line of the first load.
    std::size_t from = g.trace.lines.size();
    // index gives the number of lines when nothing matches, so a smaller value means the reload
    // has happened. The limit of 12 leaves room beyond the 9 s expected.
    g.rt->run_until([&] { return g.trace.index("scene ParkingMode", from) < g.trace.lines.size(); },
                    12);
    EXPECT_NEAR(g.trace.when("scene ParkingMode", from) - g.t0, t_fail + 9, 0.02);
    // The reload tries the same level again, and a failure stores no completion.
    EXPECT_EQ(carried(*g.rt).parking_level, 5);
    EXPECT_FALSE(g.store.has_key("Level05"));
}

// Each block reports a second contact right after the first, then waits past the time at which the
// losing outcome would have shown its effect.
TEST(Parking, TheFirstOutcomeWins) {
    {
        SCOPED_TRACE("goal, then a kerb");
        Game g;
        play(g, 1);
        g.until(1.5);
        Object& car = truck(g);
        enter(g, car, zone_of(g, "Finish1"));
        enter(g, car, zone_of(g, "Fail0"));
        EXPECT_FALSE(pm(g).fadepanel->active_self());
        // A reload for the kerb would come at 1.5 + 9 = 10.5 s.
        g.until(20);
        EXPECT_EQ(g.trace.count("scene ParkingMode"), 1);  // no reload
        EXPECT_EQ(g.store.get_int("Level01"), 1);
    }
    {
        SCOPED_TRACE("a kerb, then the goal");
        Game g;
        play(g, 1);
        g.until(1.5);
        Object& car = truck(g);
        enter(g, car, zone_of(g, "Fail0"));
        enter(g, car, zone_of(g, "Finish1"));
        EXPECT_TRUE(pm(g).UI101->active_self());
        EXPECT_FALSE(car.first_child().active_self());
        // Late enough for a complete panel, due at 1.5 + 4 = 5.5 s, and still before the reload at
        // 10.5 s, so the same scene is being looked at.
        g.until(8);
        EXPECT_FALSE(pm(g).panels[0].active_self());
        EXPECT_FALSE(g.store.has_key("Level01"));
    }
    {
        SCOPED_TRACE("an untagged zone");
        Game g;
        play(g, 1);
        g.until(1.5);
        // The mission's mud tag means nothing to the parking handler, so no outcome is set.
        enter(g, truck(g), zone_of(g, "mud"));
        EXPECT_EQ(pm(g).outcome(), ParkingMode::Outcome::None);
    }
}

TEST(Parking, PauseBrakesBothTrucksAndResumeGivesBackTheirDrag) {
    Game g;
    AdsDouble ads;
    ads.install(*g.rt);
    play(g, 2);
    g.until(1.5);
    ParkingMode& p = pm(g);
    RigidBody& b0 = *p.player[0].get<RigidBody>();
    RigidBody& b1 = *p.player[1].get<RigidBody>();
    // Differs from the usual 0.01, so Resume passes only if it gives each truck its own earlier
    // drag and not one fixed value.
    b1.set_drag(0.5);
    // Drops the banner calls made 1 s after the load, leaving only those of Pause.
    ads.calls.clear();
    p.Pause();
    EXPECT_TRUE(p.panels[1].active_self());
    EXPECT_TRUE(p.adspanell->active_self());
    EXPECT_EQ(g.rt->volume(), 0);
    // Pausing does not stop the clock; the trucks are held by their drag alone.
    EXPECT_EQ(g.rt->time_scale(), 1);
    EXPECT_EQ(b0.drag(), 10);
    EXPECT_EQ(b1.drag(), 10);
    EXPECT_EQ(ads.calls, (std::vector<std::string>{"Hide_Left_SmallBannerEvent"}));
    std::size_t lines = g.trace.lines.size();
    // Saving the drags a second time would record the brake's 10, and Resume would then leave both
    // trucks braked.
    p.Pause();  // while paused: nothing changes
    EXPECT_EQ(g.trace.lines.size(), lines);
    p.Resume();
    EXPECT_FALSE(p.panels[1].active_self());
    EXPECT_TRUE(p.adspanell->active_self());  // stays up
    EXPECT_EQ(g.rt->volume(), 1);
    EXPECT_FLOAT_EQ(b0.drag(), 0.01f);
    EXPECT_FLOAT_EQ(b1.drag(), 0.5f);
    // The banner comes back a second after Resume.
    ads.calls.clear();
    g.rt->run_for(1.01);
    EXPECT_EQ(ads.calls,
              (std::vector<std::string>{"Load_Left_SmallBanner", "Show_Left_SmallBanner"}));
}

// Pause and goal both fall at 1.5 s, so the panel is due at 5.5 s. Resume must not give the drag
// saved by Pause back to the truck that reached the goal, or it would be free to roll again; the
// other truck gets its 0.01 back.
TEST(Parking, AGoalReachedDuringThePauseKeepsItsBrake) {
    Game g;
    play(g, 0);
    g.until(1.5);
    ParkingMode& p = pm(g);
    Object& car = truck(g);
    p.Pause();
    enter(g, car, zone_of(g, "Finish1"));
    // The clock runs on behind the pause panel: the complete panel comes up anyway.
    g.until(5.6);
    EXPECT_TRUE(p.panels[0].active_self());
    p.Resume();
    EXPECT_EQ(car.get<RigidBody>()->drag(), 10);
    EXPECT_FLOAT_EQ(p.player[1].get<RigidBody>()->drag(), 0.01f);
}

// Next moves on by one level until the last, where it goes to the main menu and keeps the carried
// level at 9. Each load is only asked for by the call, so a frame is stepped before the result is
// checked.
TEST(Parking, NextHomeAndRestart) {
    {
        Game g;
        play(g, 4);
        pm(g).Next();
        g.rt->step(16667);
        EXPECT_EQ(carried(*g.rt).parking_level, 5);
        EXPECT_EQ(g.rt->active_scene()->name(), "ParkingMode");
        EXPECT_TRUE(pm(g).Levels[5].active());
    }
    {
        Game g;
        play(g, 9);
        pm(g).Next();
        g.rt->step(16667);
        EXPECT_EQ(g.rt->active_scene()->name(), "MainMenu");
        EXPECT_EQ(carried(*g.rt).parking_level, 9);
    }
    {
        Game g;
        AdsDouble ads;
        ads.install(*g.rt);
        play(g, 2);
        ads.calls.clear();
        pm(g).Home();
        g.rt->step(16667);
        // Index 1 of the build order is the main menu.
        EXPECT_EQ(g.rt->active_scene_index(), 1);
        ASSERT_FALSE(ads.calls.empty());  // then the main menu's own banner calls
        EXPECT_EQ(ads.calls[0], "Hide_Left_SmallBannerBottomEvent");
    }
    {
        Game g;
        play(g, 6);
        pm(g).Restart();
        g.rt->step(16667);
        // One line for the first load and one for the restart.
        EXPECT_EQ(g.trace.count("scene ParkingMode"), 2);
        EXPECT_EQ(carried(*g.rt).parking_level, 6);
    }
}

// Plays from the launch on, so the menu music is already running when parking loads. The banner is
// asked for 1 s after the load and again as soon as the level completes.
TEST(Parking, AdsAndControlsAndTheMenuMusicLeftAlone) {
    Game g;
    AdsDouble ads;
    g.launch();
    // After the splash, whose own manager takes the singleton as it starts.
    ads.install(*g.rt);
    play(g, 0);
    g.until(0.99);
    EXPECT_TRUE(ads.calls.empty());
    g.until(1.01);
    EXPECT_EQ(ads.calls,
              (std::vector<std::string>{"Load_Left_SmallBanner", "Show_Left_SmallBanner"}));
    ads.calls.clear();
    pm(g).Complete1();
    EXPECT_EQ(ads.calls,
              (std::vector<std::string>{"Load_Left_SmallBanner", "Show_Left_SmallBanner"}));
    // Both buttons store their choice under MyControl, 1 for the wheel and 0 for touch, and
    // control_mode follows it at once.
    pm(g).Steering();
    EXPECT_EQ(g.store.get_int("MyControl"), 1);
    EXPECT_EQ(control_mode(*g.rt), ControlMode::SteeringWheel);
    pm(g).Touch();
    EXPECT_EQ(g.store.get_int("MyControl"), 0);
    EXPECT_EQ(control_mode(*g.rt), ControlMode::TouchScreen);
    pm(g).Next();
    g.rt->step(16667);
    // Counted over two parking loads, the second through Next: unlike the start of a mission,
    // neither stops the music or starts it again.
    EXPECT_EQ(g.trace.count("stop DontDestroyOnLoad:MenuMusicPlayer"), 0);
    EXPECT_EQ(g.trace.count("play DontDestroyOnLoad:MenuMusicPlayer"), 1);  // the splash's
    EXPECT_EQ(g.errors(), 0);
}

}  // namespace
}  // namespace slog::test
