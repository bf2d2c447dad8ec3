// The trailer levels' events: each sequence's timeline on the level it belongs to.
#include "fixture.h"

namespace slog::test {
namespace {

// One expected event: `t` counts seconds from the start of the sequence, not of the level, and
// `part` is the text looked up in the trace.
struct Step {
    double t;
    const char* part;
};
// One row of the table. `steps` must be listed in the order the trace records them, even where
// times are equal, and may be empty when only the completion panel is checked.
struct Timeline {
    const char* seq;
    int level;
    std::vector<Step> steps;
    bool completes;  // ends by starting the completion
    // Can lie past the last listed step: L3_Finish_point has its last step at 12 but starts its
    // completion at 13, so its panel is due at 16.
    double length;   // when its last step runs
};

TEST(TrailerEvents, EachSequenceRunsItsTimeline) {
    const std::vector<Timeline> cases = {
        {"L3_Finish_point",
         2,
         {{2, "active TrailerMission:Canvas/FadePanel true"},
          {2, "active TrailerMission:ChaseCam false"},
          {2, "Level2/DropCam1 true"},
          {3, "active TrailerMission:Canvas/FadePanel false"},
          {4, "animator TrailerMission:Levels/Level2/Walker0 Walk true"},
          {4, "mover TrailerMission:Levels/Level2/Walker0 3"},
          {4, "animator TrailerMission:Levels/Level2/Walker1 Walk true"},
          {4, "mover TrailerMission:Levels/Level2/Walker1 3"},
          {12, "Level2/Walker0 false"},
          {12, "Level2/Walker1 false"},
          {12, "Level2/DropCam1 false"},
          {12, "Level2/DropCam2 true"},
          {12, "Level2/ManCarryWood2 true"}},
         true,
         13},
        {"Day_Env",
         6,
         {{6, "active TrailerMission:Levels/Level6/Tunnel/DayLights false"}},
         false,
         6},
        {"Level_Delay",
         3,
         {{8, "mover TrailerMission:Levels/Level3/Bus0 0"},
          {8, "mover TrailerMission:Levels/Level3/Bus1 0"},
          {8, "mover TrailerMission:Levels/Level3/Bus2 0"}},
         false,
         8},
        {"Level6_Delay", 5, {}, true, 6.5},
        {"L7_Finish_point",
         6,
         {{1, "active TrailerMission:Levels/Level6/Pulley true"},
          {6, "active TrailerMission:Levels/Level6/Rope true"},
          {6, "animator TrailerMission:Levels/Level6/Rope enabled"}},
         false,
         6},
        {"L7Delay", 6, {}, true, 5},
        {"L8_Finish_point",
         7,
         {{1, "animator TrailerMission:Levels/Level7/DumpTruck enabled"},
          {4.5, "active TrailerMission:Levels/Level7/DumpTruck/StonesLoaded false"},
          {4.5, "active TrailerMission:Levels/Level7/StonesDumped true"}},
         true,
         6.5},
        {"L9_Finish_point",
         8,
         {{0.5, "active TrailerMission:Levels/Level8/StonesFalling true"},
          {1.5, "animator TrailerMission:Levels/Level8/DumpTruck enabled"},
          {10, "active TrailerMission:Levels/Level8/StonesPile true"}},
         true,
         10},
    };
    for (const Timeline& c : cases) {
        SCOPED_TRACE(c.seq);
        // A new runtime, store and trace for each row, so nothing carries over from the sequence
        // before.
        Haul h;
        h.play(c.level);
        h.until(1);
        // Lines traced while the level opened lie before this index, so they can't be taken for
        // the sequence's own steps.
        std::size_t from = h.trace.lines.size();
        ASSERT_TRUE(h.gp().start_sequence(c.seq));
        // The 1 s lead, the timeline, then 4 s: enough for a panel due 3 s after the completion
        // starts, with 1 s to spare. L9_Finish_point runs to 15 and its panel is due at 14.
        h.until(1 + c.length + 4);
        std::size_t prev = from;
        for (const Step& s : c.steps) {
            // The search restarts at `from` rather than `prev`, so a step that ran too early is
            // still found and reported as out of order instead of missing.
            std::size_t i = h.trace.index(s.part, from);
            ASSERT_LT(i, h.trace.lines.size()) << "missing: " << s.part;
            EXPECT_GE(i, prev) << "out of order: " << s.part;
            prev = i;
            EXPECT_NEAR(h.since(s.part, from) - 1, s.t, 1e-3) << s.part;
        }
        // Negative when no such line was traced, which is what a sequence without a completion
        // must give.
        double panel = h.since("CompletePanel true", from);
        if (c.completes)
            EXPECT_NEAR(panel - 1, c.length + 3, 1e-3);
        else
            EXPECT_LT(panel, 0);
        EXPECT_EQ(h.errors(), 0);
    }
}

TEST(TrailerEvents, LevelDelayStopsExactlyThreeBuses) {
    Haul h;
    h.play(3);
    // The loops below index buses 0 to 3, and the fourth is the one that must keep moving.
    ASSERT_GE(h.gp().L4_Buses.size(), 4u);
    // Started at level time 0, so the 8 s delay needs no offset here.
    h.gp().start_sequence("Level_Delay");
    h.until(7.99);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(h.gp().L4_Buses[i].get<WaypointMover>()->speed(), 5) << i;
    h.until(8);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(h.gp().L4_Buses[i].get<WaypointMover>()->speed(), i < 3 ? 0 : 5) << i;
}

// Level 0 opens on its intro camera; left alone, the intro hands over at 27 s, and that skip
// stops a completion that was still waiting for its panel.
TEST(TrailerEvents, FirstLevelIntroRunsToItsOwnSkip) {
    Haul h;
    h.play(0);
    GamePlayparking& gp = h.gp();
    EXPECT_TRUE(gp.Start_Cam[0].active());
    EXPECT_FALSE(gp.UI101->active());
    EXPECT_TRUE(h.truck().active());  // the rig is in the yard under the camera
    // Each check just before a moment is paired with one at it, which pins the event to within 10
    // ms.
    h.until(1.99);
    EXPECT_FALSE(gp.Start_Cam_Anim[0].enabled());
    h.until(2);
    EXPECT_TRUE(gp.Start_Cam_Anim[0].enabled());
    h.until(11.99);
    EXPECT_FALSE(gp.Skip_L1_Btn->active());
    h.until(12);
    EXPECT_TRUE(gp.Skip_L1_Btn->active());
    h.until(25);
    // Begun 2 s before the intro's own skip, so it is still pending at 27.
    gp.start_sequence("Complete_Level1");
    h.until(26.99);
    EXPECT_TRUE(gp.Start_Cam[0].active());
    h.until(27);
    EXPECT_FALSE(gp.Start_Cam[0].active());
    EXPECT_FALSE(gp.Skip_L1_Btn->active());
    EXPECT_TRUE(gp.UI101->active());
    EXPECT_TRUE(gp.Arrows[0].active());
    // Ten seconds after the completion began, there is still no panel and no payment.
    h.until(35);
    EXPECT_FALSE(gp.Game_Panels[0].active());
    EXPECT_FALSE(gp.paid());
    EXPECT_EQ(h.errors(), 0);
}

}  // namespace
}  // namespace slog::test
