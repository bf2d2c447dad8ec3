// The level events and finish cut-scenes, timed from when they start.
#include "fixture.h"

namespace slog::test {
namespace {

// Each finish must hand over to the completion exactly when its scene ends, and the panel follows
// 3 s later. For L8_Finish_point that is 1 + 6.5 + 3 = 10.5 s, so the panel is still hidden at
// 10.49 s.
TEST(Events, FinishSequencesStartTheCompletionAfterTheirLength) {
    struct Case {
        const char* name;
        int level;
        double length;
    } cases[] = {{"L3_Finish_point", 2, 13},
                 {"L7", 6, 5},
                 {"L8_Finish_point", 7, 6.5},
                 {"L9_Finish_point", 8, 10}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        g.play(c.level);
        g.until(1);
        // The finishes are called by name because L7 is called as a plain method elsewhere, while
        // the others are started as sequences.
        call_by_name(g.gp(), c.name);
        g.until(1 + c.length + 2.99);
        EXPECT_FALSE(g.gp().Game_Panels[0].active());
        g.until(1 + c.length + 3);
        EXPECT_TRUE(g.gp().Game_Panels[0].active());
        EXPECT_EQ(g.store.get_int(level_key(c.level)), 1);
        EXPECT_EQ(g.errors(), 0);
    }
}

// The sequence starts with the level, so its steps can be read as scene time: a fade from 2 to 3 s
// around the first camera change, walkers moving by 4 s, a second fade from 12 to 13 s, then the
// completion.
TEST(Events, WalkersSceneSwitchesCamerasAndWalkers) {
    Game g;
    g.play(2);
    GamePlay1& gp = g.gp();
    gp.start_sequence("L3_Finish_point");
    g.until(2);
    EXPECT_TRUE(gp.Fade_panel->active());
    // Level 2's intro also runs at 2 s, but it leaves the chase camera alone and so cannot undo
    // this switch.
    EXPECT_FALSE(gp.ChaseCam->active());
    EXPECT_TRUE(gp.Drop_Cam[1].active());
    g.until(3);
    EXPECT_FALSE(gp.Fade_panel->active());
    g.until(4);
    for (int i = 0; i < 2; ++i) {
        Object& man = gp.Level_Man[i];
        EXPECT_TRUE(man.get<Animator>()->get_bool("Walk"));
        EXPECT_EQ(man.get<WaypointMover>()->speed(), 3);
    }
    // Each walker is handled completely before the next: animation first, then speed. A first line
    // that is missing gets the index past the end, so the comparison fails then as well.
    EXPECT_LT(g.trace.index("animator SampleScene:Levels/Level2/Walker0 Walk true"),
              g.trace.index("mover SampleScene:Levels/Level2/Walker0 3"));
    EXPECT_LT(g.trace.index("mover SampleScene:Levels/Level2/Walker0 3"),
              g.trace.index("animator SampleScene:Levels/Level2/Walker1 Walk true"));
    g.until(12);
    EXPECT_TRUE(gp.Fade_panel->active());
    EXPECT_FALSE(gp.Level_Man[0].active_self());
    EXPECT_FALSE(gp.Drop_Cam[1].active_self());
    EXPECT_TRUE(gp.Drop_Cam[2].active());
    EXPECT_TRUE(gp.Man_Carry_Wood[2].active());
    g.until(13);
    EXPECT_FALSE(gp.Fade_panel->active());
    g.until(16);
    EXPECT_FALSE(gp.ChaseCam->active());  // the panel shows over the last cut-scene camera
    // The scene takes 13 s and the panel comes 3 s after it, which puts the reward and the flag at
    // 16 s.
    EXPECT_EQ(g.store.get_int("Level2"), 1);
}

TEST(Events, DumpTruckScenesOfLevelsSevenAndEight) {
    {
        Game g;
        g.play(7);
        g.gp().start_sequence("L8_Finish_point");
        g.until(1);
        EXPECT_TRUE(g.gp().L2_Truck[0].enabled());
        // Checks on both sides of 4.5 s pin the moment when the first stones are swapped for the
        // second.
        g.until(4.49);
        EXPECT_TRUE(g.gp().L8_Stones[0].active());
        g.until(4.5);
        EXPECT_FALSE(g.gp().L8_Stones[0].active_self());
        EXPECT_TRUE(g.gp().L8_Stones[1].active());
    }
    {
        Game g;
        g.play(8);
        GamePlay1& gp = g.gp();
        gp.start_sequence("L9_Finish_point");
        g.until(0.5);
        EXPECT_TRUE(gp.L8_Stones[3].active());
        // The truck must stay still at first: the stones are already shown at 0.5 s, but its
        // component is enabled only by 1.5 s.
        EXPECT_FALSE(gp.L2_Truck[1].enabled());
        g.until(1.5);
        EXPECT_TRUE(gp.L2_Truck[1].enabled());
        g.until(9.99);
        EXPECT_FALSE(gp.L8_Stones[2].active_self());
        // The last stones appear at 10 s, the same moment at which this sequence reaches its full
        // length and the completion begins.
        g.until(10);
        EXPECT_TRUE(gp.L8_Stones[2].active());
    }
}

// No call starts this event: it runs from the scene start of level 3, so the times count from
// there.
TEST(Events, ConvoyStopsTenSecondsAfterLevelThreeStarts) {
    Game g;
    g.play(3);
    g.until(9.99);
    for (int i = 0; i < 3; ++i) EXPECT_GT(g.gp().L4_Buses[i].get<WaypointMover>()->speed(), 0);
    g.until(10);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g.gp().L4_Buses[i].get<WaypointMover>()->speed(), 0);
    EXPECT_NEAR(g.since("mover SampleScene:Levels/Level3/Bus2 0"), 10, 1e-3);
    // A speed of zero alone would not prove that the bus stands still, so its position is kept and
    // compared exactly ten seconds later.
    Vec3 held = g.gp().L4_Buses[0].position();
    g.until(20);
    EXPECT_EQ(g.gp().L4_Buses[0].position(), held);
}

}  // namespace
}  // namespace slog::test
