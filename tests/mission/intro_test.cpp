// The level intros: the level 0 camera flight with and without a skip, and the rows of the
// other levels.
#include "fixture.h"

namespace slog::test {
namespace {

// Both endings of the flight, by itself and by the button, are held to this one list. The entries
// stand in the order in which the skip must carry them out, since the first test also compares
// their trace positions.
constexpr const char* kSkipEffects[] = {
    "active SampleScene:Levels/Level0/IntroCam false", "active SampleScene:ChaseCam true",
    "active SampleScene:Canvas/SkipBtn false", "active SampleScene:Canvas/UI101 true",
    "active SampleScene:Levels/Level0/Arrows true"};

// The loading overlay goes and the intro camera takes over at 2 s, the camera's animator starts at
// 4 s, the skip button appears at 14 s and the flight ends at 29 s. Running on to 40 s shows that
// nothing repeats afterwards.
TEST(Intro, LevelZeroFlightEndsByItselfAt29Seconds) {
    Game g;
    g.play(0);
    g.until(40);
    EXPECT_NEAR(g.since("active SampleScene:Canvas/Loading false"), 2, 1e-3);
    EXPECT_NEAR(g.since("active SampleScene:ChaseCam false"), 2, 1e-3);
    EXPECT_NEAR(g.since("active SampleScene:Levels/Level0/Arrows false"), 2, 1e-3);
    EXPECT_NEAR(g.since("active SampleScene:Levels/Level0/IntroCam true"), 2, 1e-3);
    EXPECT_NEAR(g.since("active SampleScene:World/Rock true"), 2, 1e-3);
    EXPECT_NEAR(g.since("animator SampleScene:Levels/Level0/IntroCam enabled"), 4, 1e-3);
    EXPECT_NEAR(g.since("active SampleScene:Canvas/SkipBtn true"), 14, 1e-3);
    std::size_t prev = 0;
    for (const char* e : kSkipEffects) {
        EXPECT_NEAR(g.since(e), 29, 1e-3) << e;
        // Exactly one line each means that the ending ran once and that no earlier step had
        // already produced the same effect.
        EXPECT_EQ(g.trace.count(e), 1) << e;
        // The skip's steps keep their order: camera swap, button, then controls and arrows.
        std::size_t at = g.trace.index(e);
        EXPECT_GT(at, prev) << e;
        prev = at;
    }
    // The seat-belt indicator belongs to the other levels' intros.
    EXPECT_EQ(g.trace.count("SeatBelt"), 2);  // the sound object and its clip, nothing else
    // Nothing may be left waiting once the flight is over, or a late step could still change the
    // scene.
    EXPECT_EQ(g.rt->running_sequences(), 0u);
}

// The button has been visible since 14 s, so it can be pressed at 20 s. The checks right after the
// press run without a frame in between, so the skip must act at once and not on the next step.
TEST(Intro, SkipAtTwentySecondsEndsTheFlightAtOnce) {
    Game g;
    g.play(0);
    g.until(20);
    Object& skip = *g.gp().Skip_L1_Btn;
    ASSERT_TRUE(skip.get<Button>()->can_press());
    skip.get<Button>()->press();
    EXPECT_TRUE(g.gp().UI101->active());
    EXPECT_TRUE(g.gp().Arrows[0].active());
    EXPECT_TRUE(g.gp().ChaseCam->active());
    EXPECT_FALSE(g.gp().Start_Cam[0].active());
    // This runs past 29 s, when the flight would have ended by itself. A sequence that survived
    // the skip would write the effects a second time and break the counts below.
    g.until(40);
    for (const char* e : kSkipEffects) {
        EXPECT_EQ(g.trace.count(e), 1) << e;
        EXPECT_NEAR(g.since(e), 20, 1e-3) << e;
    }
    // The skip leaves the rest as it is.
    EXPECT_FALSE(g.gp().load0->active());
    EXPECT_TRUE(g.gp().Rock->active());
}

// The finish at 27 s would pay at 30 s, but the flight's end at 29 s runs the skip, which stops
// the completion too. The rule that a run pays once must therefore not treat a stopped completion
// as paid: the one started at 31 s pays at 34 s.
TEST(Intro, SkipStopsEverySequenceAndAStoppedCompletionMayRunAgain) {
    Game g;
    g.play(0);
    g.until(27);
    g.enter(g.zone("Finish"));  // the finish just before the flight ends by itself
    g.until(31);
    EXPECT_FALSE(g.gp().Game_Panels[0].active());
    EXPECT_EQ(g.store.get_int("TotalCash"), 0);
    g.gp().start_sequence("Complete_Level");
    g.until(35);
    EXPECT_EQ(g.store.get_int("TotalCash"), 1500);
}

TEST(Intro, OtherLevelsShowTheirRowAfterTwoSeconds) {
    // Shared scenery lives under World/; the scene leaves all of it off.
    struct Case {
        // The level to play; level 0 is absent because it has the camera flight instead of a row.
        int level;
        // Names under World/ that must be on or off once the intro has run. The lists are samples,
        // not the complete state of the scenery.
        std::vector<std::string> on, off;
        bool chase_cam;
    } cases[] = {
        // Level 1's start zone runs L2_Start, which switches the camera on.
        {1, {"L1_L2_L3_Objects", "L2_L3_Objects", "Rock"}, {"factory", "L6_L7_Tree"}, true},
        {2,
         {"L1_L2_L3_Objects", "L2_L3_Objects", "Rock", "L3_L4_Buildings", "factory",
          "Electric_Pool"},
         {"Crane0"},
         false},
        {3, {"L3_L4_Buildings", "Electric_Pool"}, {"factory", "Rock"}, false},
        {4, {"factory", "L3_L4_Buildings", "Electric_Pool", "Crane0"}, {"Rock"}, true},
        {5, {"factory", "L6_L7_Tree", "L6_L7_HideMud"}, {"Crane0"}, true},
        {6, {"L6_L7_Tree", "L6_L7_HideMud"}, {"factory"}, true},
        {7, {"L6_L7_Tree"}, {"L6_L7_HideMud"}, false},
        {8, {"L6_L7_Tree"}, {"L2_L3_Objects"}, false},
        {9, {"L2_L3_Objects", "L6_L7_Tree"}, {"Rock"}, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Game g;
        g.play(c.level);
        GamePlay1& gp = g.gp();
        // The camera and the controls are forced off first, so whatever is on at 2 s was switched
        // on after this point and not left over from the scene.
        gp.ChaseCam->set_active(false);
        gp.UI101->set_active(false);
        g.until(1.99);
        EXPECT_TRUE(gp.load0->active());
        EXPECT_FALSE(gp.UI101->active());
        g.until(2.0);
        EXPECT_FALSE(gp.load0->active());
        EXPECT_TRUE(gp.UI101->active());
        // The intro swaps the two seat-belt indicators, so the first must be off as soon as the
        // second is on.
        EXPECT_FALSE(gp.Seat_Belt[0].active());
        EXPECT_TRUE(gp.Seat_Belt[1].active());
        for (auto& name : c.on) EXPECT_TRUE(g.rt->find("World/" + name)->active_self()) << name;
        for (auto& name : c.off) EXPECT_FALSE(g.rt->find("World/" + name)->active_self()) << name;
        EXPECT_EQ(gp.ChaseCam->active(), c.chase_cam);
        EXPECT_EQ(g.errors(), 0);
    }
}

// Both changes fall in the same moment at 2 s, so time stamps cannot separate them; the positions
// in the trace can.
TEST(Intro, LevelSixTurnsTheCameraOnAfterTheTrees) {
    Game g;
    g.play(6);
    g.until(2);
    EXPECT_LT(g.trace.index("active SampleScene:World/L6_L7_Tree true"),
              g.trace.index("active SampleScene:ChaseCam true"));
}

TEST(Intro, LevelOnePutsTheTruckBackOnItsStart) {
    Game g;
    g.play(1, 2);
    Object& start = g.gp().Start_Position[1];
    // The truck is moved 25 units off its start, so that the final position is evidence of a new
    // placement.
    g.player().set_position(start.position() + Vec3{0, 0, 25});
    g.until(2);
    EXPECT_EQ(g.player().position(), start.position());
    // L2_Start places the truck as well, so the position alone cannot show that the intro did it.
    // The number of placements does.
    EXPECT_EQ(g.trace.count("place SampleScene:Truck2"), 3);  // scene start, L2_Start, intro
}

TEST(Intro, L2StartSwapsTheClearingAndShowsTheArrows) {
    Game g;
    g.play(1);
    g.rt->step(16667);  // the start zone meets the truck at the first physics step
    GamePlay1& gp = g.gp();
    EXPECT_TRUE(gp.ChaseCam->active());
    EXPECT_FALSE(gp.Cutting_Objects->active());
    EXPECT_FALSE(gp.Wood_Man->active());
    EXPECT_TRUE(gp.L2_Tree->active());
    EXPECT_TRUE(gp.Arrows[1].active());
    // The truck stays where the zone met it, yet the contact must be reported as a single entry.
    EXPECT_EQ(
        g.trace.count("enter SampleScene:Truck0 SampleScene:Levels/Level1/Zones/L2_StartZone"), 1);
}

TEST(Intro, RestartReplaysTheLevelZeroFlight) {
    Game g;
    g.play(0);
    g.until(20);
    g.gp().L1_Skip();
    g.gp().Restart();
    g.rt->step(16667);
    g.t0 = g.rt->now_us() * 1e-6;
    // The first flight also wrote an animator line. Without this index the search would find that
    // one, and its time less the new zero point would be about 4 - 20 = -16 s.
    std::size_t from = g.trace.lines.size();
    g.until(5);
    EXPECT_NEAR(g.since("animator SampleScene:Levels/Level0/IntroCam enabled", from), 4, 1e-3);
    // Level 0 hides the controls again on the replay, and the new flight does not give them back
    // before 29 s.
    EXPECT_FALSE(g.gp().UI101->active());
}

}  // namespace
}  // namespace slog::test
