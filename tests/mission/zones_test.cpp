// The vehicle's trigger handler: what each tagged zone does on entry, while inside and on exit.
#include "fixture.h"

namespace slog::test {
namespace {

// Reads each object's own flag, active_self, not whether a parent hides it. Entry i of the result
// belongs to list[i], and an empty list gives an empty vector.
std::vector<bool> states(RefList<Object>& list) {
    std::vector<bool> out;
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list[i].active_self());
    return out;
}

// Each row runs in a fresh Game, so nothing carries over between levels. Level 0 trades mud 0 and
// 1 for 2 and 3 and also shows 4; levels 3 and 4 change only mud 4; levels 5 and 9 change none.
// The drag, the destroyed zone and the buttons come out the same in every row.
TEST(Zones, SpeedDownSwapsTheMudOfLevelsZeroThreeAndFour) {
    // mud[0..4] after the zone, from a scene where 0 and 1 are shown and 2 to 4 hidden.
    struct Case {
        int level;
        std::vector<bool> mud;
    } cases[] = {{0, {false, false, true, true, true}},
                 {3, {true, true, false, false, true}},
                 {4, {true, true, false, false, true}},
                 {5, {true, true, false, false, false}},
                 {9, {true, true, false, false, false}}};
    for (auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Game g;
        g.play(c.level);
        GamePlay1& gp = g.gp();
        // Set by hand so that every level starts from the same picture. mud[4] is taken as the
        // scene has it, and the rows for levels 5 and 9 expect it to be still hidden.
        gp.mud[0].set_active(true);
        gp.mud[1].set_active(true);
        gp.mud[3].set_active(false);
        gp.mud[2].set_active(false);
        Object& z = g.zone("SpeedDown");
        g.enter(z);
        EXPECT_EQ(g.drag(), 1.2f);
        EXPECT_TRUE(z.destroyed());
        auto mud = states(gp.mud);
        // The list is longer than the five entries the table describes, so the rest are cut off
        // before comparing.
        mud.resize(5);
        EXPECT_EQ(mud, c.mud);
        // The speed buttons swap 3 s later.
        g.until(g.rt->now_us() * 1e-6 - g.t0 + 2.99);
        EXPECT_FALSE(gp.High_Speed_Btn->active_self());
        // until counts from t0, so the present offset is added to make the wait relative: 2.99 s
        // and then 0.02 s more lands at 3.01 s, just past the swap.
        g.until(g.rt->now_us() * 1e-6 - g.t0 + 0.02);
        EXPECT_TRUE(gp.High_Speed_Btn->active_self());
        EXPECT_FALSE(gp.High_Speed_Btn1->active_self());
    }
}

// The button shows up 3 s after the zone is entered, so the press waits until 3.5 s. It takes drag
// from 1.2 back to 0.01 and swaps the two buttons again.
TEST(Zones, BoostButtonReleasesTheSpeedZoneBrake) {
    Game g;
    g.play(4, 1);
    g.enter(g.zone("SpeedDown"));
    g.until(3.5);
    Button& boost = *g.gp().High_Speed_Btn->get<Button>();
    ASSERT_TRUE(boost.can_press());
    boost.press();
    EXPECT_EQ(g.drag(), 0.01f);
    EXPECT_FALSE(g.gp().High_Speed_Btn->active_self());
    EXPECT_TRUE(g.gp().High_Speed_Btn1->active_self());
}

// Both timers count from the entry at 1 s: drag is released at 1 + 7 = 8 s and the sound stops at
// 1 + 14 = 15 s. The checks 0.01 s earlier show that neither ends too soon.
TEST(Zones, SpeedUpHoldsTheTruckSevenSecondsAndTheRockfallFourteen) {
    Game g;
    g.play(5);
    GamePlay1& gp = g.gp();
    Object& z = g.zone("SpeedUp");
    g.until(1);
    g.enter(z);
    EXPECT_EQ(g.drag(), 1.2f);
    EXPECT_TRUE(z.destroyed());
    EXPECT_TRUE(gp.Land_Sliding[0].active_self());
    EXPECT_TRUE(gp.Land_Sliding[1].active_self());
    EXPECT_TRUE(gp.Stone_Sound->is_playing());
    g.until(7.99);
    EXPECT_EQ(g.drag(), 1.2f);
    g.until(8.0);
    EXPECT_EQ(g.drag(), 0.01f);
    g.until(14.99);
    EXPECT_TRUE(gp.Stone_Sound->is_playing());
    g.until(15.0);
    EXPECT_FALSE(gp.Stone_Sound->is_playing());
}

TEST(Zones, TunnelLightsAndDayAfterNight) {
    Game g;
    g.play(6);
    GamePlay1& gp = g.gp();
    Object& day = g.zone("Day");
    Object& night = g.zone("Night");
    g.enter(day);
    EXPECT_TRUE(day.destroyed());
    EXPECT_FALSE(gp.Tunnel_light[0].active_self());
    EXPECT_TRUE(gp.Tunnel_light[1].active_self());
    g.until(3);
    g.enter(night);  // within the 6 s of the day lighting
    EXPECT_TRUE(night.destroyed());
    EXPECT_TRUE(gp.Tunnel_light[0].active_self());
    // Night does not cancel the sequence Day began at 0 s: its last step still hides light 1 at 6
    // s, and it must leave alone light 0, which Night has just shown.
    g.until(5.99);
    EXPECT_TRUE(gp.Tunnel_light[1].active_self());
    g.until(6.0);
    EXPECT_FALSE(gp.Tunnel_light[1].active_self());
    EXPECT_TRUE(gp.Tunnel_light[0].active_self());

    Object& light = g.zone("light");
    g.enter(light);
    EXPECT_FALSE(gp.hidepanel[0].active_self());
    g.enter(g.zone("lighton"));
    Light::Color c = gp.li8->color();
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_EQ(c.b, 1.0f);
    EXPECT_EQ(c.a, 1.0f);
    // The trace writes a colour channel of 1.0 as 255.
    EXPECT_EQ(g.trace.count("light SampleScene:Levels/Level6/Tunnel/Lamp8 255 255 255 255"), 1);
    EXPECT_FALSE(light.destroyed());  // light zones stay and act again
}

// Drag is freed the moment the truck leaves, but the stones and mud 4 to 7 stay 3 s longer: left
// at 1 s, they are gone at 4 s.
TEST(Zones, MudBrakesWhileInsideAndClearsThreeSecondsAfterLeaving) {
    Game g;
    g.play(2);
    GamePlay1& gp = g.gp();
    Object& mud = g.zone("mud");
    g.enter(mud);
    EXPECT_EQ(g.drag(), 0.01f);  // entry alone does nothing
    g.stay(mud);
    EXPECT_EQ(g.drag(), 0.5f);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(gp.Mud_Stone[i].active_self()) << i;
    for (int i = 4; i < 8; ++i) EXPECT_TRUE(gp.mud[i].active_self()) << i;
    g.until(1);
    g.leave(mud);
    EXPECT_EQ(g.drag(), 0.01f);
    g.until(3.99);
    EXPECT_TRUE(gp.Mud_Stone[0].active_self());
    g.until(4.0);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(gp.Mud_Stone[i].active_self()) << i;
    for (int i = 4; i < 8; ++i) EXPECT_FALSE(gp.mud[i].active_self()) << i;
}

// Coming back at 1 s does not stop the clearing begun by the exit at 0 s, so at 3 s the stones
// vanish with the truck inside. They return only because every stay report shows them again, not
// just the first.
TEST(Zones, MudReenteredWithinThreeSecondsIsClearedThenShownAgain) {
    Game g;
    g.play(2);
    GamePlay1& gp = g.gp();
    Object& mud = g.zone("mud");
    g.stay(mud);
    g.leave(mud);
    g.until(1);
    g.stay(mud);
    g.until(3.01);
    EXPECT_FALSE(gp.Mud_Stone[0].active_self());  // the first exit sequence ended
    g.stay(mud);
    EXPECT_TRUE(gp.Mud_Stone[0].active_self());
    EXPECT_EQ(g.drag(), 0.5f);
}

TEST(Zones, SplashShowsWaterAndItsExitHidesTheLevelMud) {
    Game g;
    g.play(0);
    GamePlay1& gp = g.gp();
    // Shown first so that the exit has something to hide.
    for (int i = 0; i < 4; ++i) gp.mud[i].set_active(true);
    Object& water = g.zone("Splash");
    g.stay(water);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(gp.waterprticles[i].active_self()) << i;
    EXPECT_TRUE(gp.mud[4].active_self());
    EXPECT_EQ(g.drag(), 0.01f);
    g.leave(water);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(gp.waterprticles[i].active_self()) << i;
    // Unlike the mud zone, this exit acts at once, with no 3 s wait, and it keeps mud 0.
    EXPECT_EQ(states(gp.mud),
              (std::vector<bool>{true, false, false, false, false, false, false, false}));
}

TEST(Zones, UnknownTagsAndOtherExitsDoNothing) {
    Game g;
    g.play(2);
    std::size_t before = g.trace.lines.size();
    // Tags match by exact case, so "MUD" is not the mud zone.
    for (const char* tag : {"Untagged", "finish", "MUD", "Player"}) {
        Object& z = g.zone(tag);
        g.enter(z);
        g.stay(z);
        g.leave(z);
        EXPECT_FALSE(z.destroyed());
    }
    // Entry and exit are traced for any zone, so those lines are allowed; another kind of line
    // would mean the handler had acted.
    for (std::size_t i = before; i < g.trace.lines.size(); ++i) {
        const std::string& l = g.trace.lines[i];
        EXPECT_TRUE(l.find(" enter ") != std::string::npos ||
                    l.find(" leave ") != std::string::npos)
            << l;
    }
}

}  // namespace
}  // namespace slog::test
