// The completion: its timeline, what it pays and that a level run pays only once.
#include <climits>

#include "fixture.h"

namespace slog::test {
namespace {

// The completion is started by hand one second in, and each effect is timed from that start. The
// helper returns -1 for a line that never came, so after subtracting the start a missing effect
// lands far from its expected time and fails too.
TEST(Completion, TimelineOfPanelRewardStarsAndMute) {
    Game g;
    g.store.set_int("TotalCash", 250);
    g.play(5);
    g.until(1.0);
    // Searches begin at this index, so lines written at scene start, such as the initial volume,
    // cannot match.
    std::size_t from = g.trace.lines.size();
    double start = g.rt->now_us() * 1e-6 - g.t0;
    ASSERT_TRUE(g.gp().start_sequence("Complete_Level"));
    g.until(start + 2.99);
    EXPECT_FALSE(g.gp().Game_Panels[0].active());
    EXPECT_EQ(g.store.get_int("TotalCash"), 250);
    g.until(start + 10);

    auto at = [&](std::string_view part) { return g.since(part, from) - start; };
    EXPECT_NEAR(at("active SampleScene:Canvas/CompletePanel true"), 3.0, 1e-3);
    // The panel shows the reward alone, 1500, while the store takes the new balance: 250 + 1500 =
    // 1750.
    EXPECT_NEAR(at("text SampleScene:Canvas/CompletePanel/Box/TotalCoins 1500"), 3.0, 1e-3);
    EXPECT_NEAR(at("store TotalCash 1750"), 3.0, 1e-3);
    EXPECT_NEAR(at("store Level5 1"), 3.0, 1e-3);
    EXPECT_NEAR(at("Star0 true"), 5.2, 1e-3);
    EXPECT_NEAR(at("Star1 true"), 5.4, 1e-3);
    EXPECT_NEAR(at("Star2 true"), 5.6, 1e-3);
    EXPECT_NEAR(at("volume 0"), 7.1, 1e-3);
    // Reward and flag are written before the first star shows.
    EXPECT_LT(g.trace.index("store Level5 1", from), g.trace.index("Star0 true", from));
    EXPECT_LT(g.trace.index("store TotalCash", from), g.trace.index("store Level5", from));
    EXPECT_EQ(g.trace.count("play SampleScene:Audio/CoinSound star"), 3);
    EXPECT_EQ(g.store.get_int("TotalCash"), 1750);
    EXPECT_EQ(g.store.get_int("Level5"), 1);
    EXPECT_EQ(g.rt->volume(), 0);
    EXPECT_EQ(g.gp().totalCoins->text(), "1500");
}

// The first entry starts a completion that pays at 3 s. The second entry at 1 s and the L7 finish,
// whose own completion would pay at 1 + 5 + 3 = 9 s, must add nothing.
TEST(Completion, ARunPaysOnceAndAReplayPaysAgain) {
    Game g;
    g.play(6);
    Object& finish = g.zone("Finish");
    g.enter(finish);
    g.until(1.0);
    g.leave(finish);
    g.enter(finish);  // back into the finish zone before the panel
    g.gp().L7();      // and the level's own finish on top
    g.until(20);
    EXPECT_EQ(g.store.get_int("TotalCash"), 1500);
    EXPECT_EQ(g.trace.count("store TotalCash"), 1);
    EXPECT_EQ(g.trace.count("CompletePanel true"), 1);
    EXPECT_EQ(g.trace.count("Star2 true"), 1);
    g.enter(finish);  // and once more after the stars
    g.until(30);
    EXPECT_EQ(g.store.get_int("TotalCash"), 1500);

    g.gp().Restart();
    g.rt->step(16667);
    // Restart does not pass through the fixture's load, so the zero point is moved by hand;
    // otherwise until(9) would lie in the past.
    g.t0 = g.rt->now_us() * 1e-6;
    g.gp().L7();
    // L7 runs 5 s and the panel follows 3 s later, so the second reward is in by 8 s.
    g.until(9);
    EXPECT_EQ(g.store.get_int("TotalCash"), 3000);
    EXPECT_EQ(g.store.get_int("Level6"), 1);
}

// Only 1000 is left below the limit, so adding 1500 must clamp instead of overflowing. The level
// flag is still written.
TEST(Completion, BalanceStaysAtTheLargestValue) {
    Game g;
    g.store.set_int("TotalCash", INT_MAX - 1000);
    g.play(3);
    g.gp().start_sequence("Complete_Level");
    g.until(4);
    EXPECT_EQ(g.store.get_int("TotalCash"), INT_MAX);
    EXPECT_EQ(g.store.get_int("Level3"), 1);
}

TEST(Completion, FinishZoneBrakesHidesAndCompletes) {
    Game g;
    g.play(9, 1);
    GamePlay1& gp = g.gp();
    g.enter(g.zone("Finish"));
    // These effects are checked without a frame in between, so the zone's handler must apply them
    // at once; only the panel waits for its 3 s.
    EXPECT_FALSE(gp.UI101->active());
    EXPECT_FALSE(gp.ChaseCam->active());
    EXPECT_EQ(g.drag(), 4.0f);
    EXPECT_TRUE(g.player().first_child().active_self());
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(gp.Finish_Point[i].active_self()) << i;
    EXPECT_TRUE(gp.Finish_Point[9].active_self());  // only entries 0 to 8 are hidden
    g.until(3.1);
    EXPECT_TRUE(gp.Game_Panels[0].active());
    EXPECT_EQ(g.store.get_int("Level9"), 1);
}

}  // namespace
}  // namespace slog::test
