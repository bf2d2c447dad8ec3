// The trailer level's completion: its timeline and ad calls, the key it writes and that a scene
// run pays once.
#include <climits>

#include "fixture.h"

namespace slog::test {
namespace {

TEST(TrailerCompletion, TimelineOfPanelRewardCoinsAndStandstill) {
    Haul h;
    h.with_ads();
    h.store.set_int("TotalCash", 250);
    h.play(7);
    h.until(1.0);
    h.ads.calls.clear();
    std::size_t from = h.trace.lines.size();
    ASSERT_TRUE(h.gp().start_sequence("Complete_Level1"));
    h.until(3.99);
    EXPECT_FALSE(h.gp().Game_Panels[0].active());
    EXPECT_EQ(h.store.get_int("TotalCash"), 250);
    EXPECT_TRUE(h.ads.calls.empty());
    h.until(4.0);
    EXPECT_EQ(h.ads.calls,
              (std::vector<std::string>{"load-medium", "showmediumbanner", "interstitial"}));
    h.until(20);

    auto at = [&](std::string_view part) { return h.since(part, from) - 1.0; };
    EXPECT_NEAR(at("active TrailerMission:Canvas/CompletePanel true"), 3.0, 1e-3);
    EXPECT_NEAR(at("text TrailerMission:Canvas/CompletePanel/Box/TotalCoins 1500"), 3.0, 1e-3);
    EXPECT_NEAR(at("store TotalCash 1750"), 3.0, 1e-3);
    EXPECT_NEAR(at("store Level7 1"), 3.0, 1e-3);
    EXPECT_NEAR(at("Coin0 true"), 3.2, 1e-3);
    EXPECT_NEAR(at("Coin1 true"), 3.4, 1e-3);
    EXPECT_NEAR(at("Coin2 true"), 3.6, 1e-3);
    EXPECT_NEAR(at("volume 0"), 5.1, 1e-3);
    EXPECT_NEAR(at("timescale 0"), 5.1, 1e-3);
    // Reward and key are stored before the first coin shows.
    EXPECT_LT(h.trace.index("store Level7 1", from), h.trace.index("Coin0 true", from));
    // The sound follows coin 0 and comes before coins 1 and 2.
    const std::string sound = "play TrailerMission:Audio/CoinSound";
    std::size_t c0 = h.trace.index("Coin0 true", from), c1 = h.trace.index("Coin1 true", from),
                c2 = h.trace.index("Coin2 true", from);
    std::size_t s0 = h.trace.index(sound, from), s1 = h.trace.index(sound, s0 + 1),
                s2 = h.trace.index(sound, s1 + 1);
    EXPECT_LT(c0, s0);
    EXPECT_LT(s0, s1);
    EXPECT_LT(s1, c1);
    EXPECT_LT(c1, s2);
    EXPECT_LT(s2, c2);
    EXPECT_EQ(h.trace.count(sound), 3);
    EXPECT_EQ(h.store.get_int("TotalCash"), 1750);
    EXPECT_EQ(h.rt->volume(), 0);
    EXPECT_EQ(h.rt->time_scale(), 0);
    EXPECT_EQ(h.gp().totalCoins->text(), "1500");
    EXPECT_EQ(h.errors(), 0);
}

// The level played is the level marked done: the parking selection has no say.
TEST(TrailerCompletion, WritesTheKeyOfTheMissionLevelPlayed) {
    Haul h;
    carried(*h.rt).parking_level = 2;
    h.play(8);
    h.gp().L7();
    h.until(9);
    EXPECT_EQ(h.store.get_int("Level8"), 1);
    EXPECT_FALSE(h.store.has_key("Level2"));
    EXPECT_FALSE(h.store.has_key("Level02"));
    EXPECT_EQ(h.trace.count(" store "), 2);
}

TEST(TrailerCompletion, ARunPaysOnceAndAReplayPaysAgain) {
    Haul h;
    h.play(6);
    GamePlayparking& gp = h.gp();
    gp.L7();
    gp.L7();  // twice: two L7Delay runs, two completions started
    h.until(6);
    gp.start_sequence("Complete_Level1");  // and one after the panel, while the coins run
    h.until(12);
    EXPECT_EQ(h.store.get_int("TotalCash"), 1500);
    EXPECT_EQ(h.trace.count("store TotalCash"), 1);
    EXPECT_EQ(h.trace.count("CompletePanel true"), 1);
    EXPECT_EQ(h.trace.count("Coin2 true"), 1);
    EXPECT_TRUE(gp.paid());

    gp.Restart();
    h.rt->step(16667);
    h.t0 = h.rt->now_us() * 1e-6;
    h.gp().L7();
    h.until(9);
    EXPECT_EQ(h.store.get_int("TotalCash"), 3000);
    EXPECT_EQ(h.store.get_int("Level6"), 1);
}

TEST(TrailerCompletion, BalanceStaysAtTheLargestValue) {
    Haul h;
    h.store.set_int("TotalCash", INT_MAX - 1000);
    h.play(3);
    h.gp().start_sequence("Complete_Level1");
    h.until(4);
    EXPECT_EQ(h.store.get_int("TotalCash"), INT_MAX);
    EXPECT_EQ(h.store.get_int("Level3"), 1);
}

// A completion whose write failed shows nothing and leaves the run unpaid.
TEST(TrailerCompletion, AFailedWriteDoesNotCount) {
    Haul h;
    h.with_ads();
    h.play(9);
    h.ads.calls.clear();
    h.store.fail_groups = true;
    h.gp().start_sequence("Complete_Level1");
    h.until(5);
    EXPECT_FALSE(h.gp().Game_Panels[0].active());
    EXPECT_FALSE(h.gp().paid());
    EXPECT_FALSE(h.store.has_key("TotalCash"));
    EXPECT_FALSE(h.store.has_key("Level9"));
    EXPECT_TRUE(h.ads.calls.empty());
    EXPECT_EQ(h.trace.count("store write failed"), 1);
    EXPECT_EQ(h.rt->time_scale(), 1);

    h.store.fail_groups = false;
    h.gp().start_sequence("Complete_Level1");
    h.until(8.1);
    EXPECT_TRUE(h.gp().Game_Panels[0].active());
    EXPECT_EQ(h.store.get_int("TotalCash"), 1500);
    EXPECT_EQ(h.store.get_int("Level9"), 1);
}

}  // namespace
}  // namespace slog::test
