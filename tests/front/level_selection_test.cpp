// The two level-selection screens: the unlock display, the loading sequence and its ad calls.
#include "front/LevelSelction.h"
#include "front/ads_double.h"
#include "mission/fixture.h"

namespace slog::test {
namespace {

// Picks the component's name from the type asked for; a type other than LevelSelction looks up the
// second screen. The scene must be loaded, as the result is dereferenced unchecked.
template <class T>
T& screen(Game& g) {
    return *dynamic_cast<T*>(g.rt->find_component(
        std::is_same_v<T, LevelSelction> ? "LevelSelction" : "LevelSelction1"));
}

// Which of LevelButton are open: interactable with the lock overlay hidden.
std::string open_buttons(LevelSelectionScreen& s) {
    // Builds one digit per button in list order, so "100100000" means that buttons 0 and 3 are
    // open. The digit follows interactable; a lock overlay that disagrees with it fails the test
    // on its own.
    std::string out;
    for (std::size_t i = 0; i < s.LevelButton.size(); ++i) {
        Object& b = s.LevelButton[i];
        bool open = b.get<Button>()->interactable();
        EXPECT_EQ(open, !b.first_child().active_self()) << "button " << i;
        out += open ? '1' : '0';
    }
    return out;
}

TEST(LevelSelection, UnlocksExactlyTheButtonsWhoseKeyHoldsOne) {
    Game g;
    // Mission level 0 and 3 done, 2 holds a stray 2; parking level 1 done.
    g.store.set_int("Level0", 1);
    g.store.set_int("Level3", 1);
    // Tells a test for exactly one apart from a test for non-zero: button 2 must stay locked.
    g.store.set_int("Level2", 2);
    // Parking keys put an extra 0 before the index, so "Level01" is parking button 1. It must not
    // open mission button 1, whose key would be "Level1".
    g.store.set_int("Level01", 1);
    g.store.set_int("TotalCash", 3000);
    // Stopped beforehand, so the later check for 1 shows that the scene restores the time scale.
    g.rt->set_time_scale(0);
    g.load("Mode Selection");
    auto& missions = screen<LevelSelction>(g);
    auto& parking = screen<LevelSelction1>(g);
    ASSERT_EQ(missions.LevelButton.size(), 9u);
    ASSERT_EQ(parking.LevelButton.size(), 9u);
    EXPECT_EQ(open_buttons(missions), "100100000");
    EXPECT_EQ(open_buttons(parking), "010000000");
    EXPECT_EQ(missions.totalCoins->text(), "3000");
    EXPECT_EQ(parking.totalCoins->text(), "3000");
    EXPECT_EQ(g.rt->time_scale(), 1);
    // The first level of each mode sits outside the list and is always open.
    for (const char* path : {"Canvas/MissionPanel/Level1", "Canvas/ParkingPanel/Level1"})
        EXPECT_TRUE(g.rt->find(path)->get<Button>()->interactable()) << path;
    // LevelButton[n] selects level n + 1.
    auto& binding = missions.LevelButton[3].get<Button>()->onClick[0];
    EXPECT_EQ(binding.op, "Selectlevel");
    // Button 3 passes 4 because level 0 has its own button outside the list.
    EXPECT_EQ(binding.arg, 4);
}

TEST(LevelSelection, APressOnALockedLevelSaysWhichLevelOpensIt) {
    Game g;
    // Opens LevelButton[2] on the mission panel, which is the object named Level4: the list begins
    // at the object Level2, as Level1 stands outside it. The Level6 buttons stay locked.
    g.store.set_int("Level2", 1);
    g.load("Mode Selection");
    Object& note = *g.rt->find("Canvas/Notice/Text");
    for (const char* panel : {"MissionPanel", "ParkingPanel", "TrailerPanel"}) {
        SCOPED_TRACE(panel);
        // The panel has to be showing before its locked button is pressed.
        g.rt->find(std::string("Canvas/") + panel)->set_active(true);
        Button& locked = *g.rt->find(std::string("Canvas/") + panel + "/Level6")->get<Button>();
        ASSERT_FALSE(locked.interactable());
        locked.press_locked();
        g.rt->step(16667);
        EXPECT_TRUE(note.active());
        EXPECT_EQ(note.get<UIText>()->text(), "Finish level 5 to unlock level 6");
        // By 3.1 s the note is gone again. The next panel therefore starts with it hidden, and its
        // check can pass only through its own press.
        g.rt->run_for(3.1);
        EXPECT_FALSE(note.active());
    }
    // An open level has nothing to say: its press plays it.
    Button& open = *g.rt->find("Canvas/MissionPanel/Level4")->get<Button>();
    EXPECT_TRUE(open.interactable());
    open.press_locked();
    EXPECT_FALSE(note.active());
    EXPECT_EQ(g.errors(), 0);
}

TEST(LevelSelection, FreshInstallOpensNothingAndShowsNoCoins) {
    Game g;
    g.load("Mode Selection");
    EXPECT_EQ(open_buttons(screen<LevelSelction>(g)), "000000000");
    EXPECT_EQ(open_buttons(screen<LevelSelction1>(g)), "000000000");
    EXPECT_EQ(screen<LevelSelction>(g).totalCoins->text(), "0");
}

TEST(LevelSelection, WithoutTheManagerTheSceneLoadsTwoSecondsAfterThePress) {
    struct Case {
        bool parking;
        const char* scene;
    } cases[] = {{false, "SampleScene"}, {true, "ParkingMode"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.scene);
        Game g;
        g.load("Mode Selection");
        // Both arms of the conditional need one common type; the cast to the base on the first
        // lets the second convert to it.
        LevelSelectionScreen& s =
            c.parking ? static_cast<LevelSelectionScreen&>(screen<LevelSelction1>(g))
                      : screen<LevelSelction>(g);
        s.Selectlevel(4);
        EXPECT_EQ(c.parking ? carried(*g.rt).parking_level : carried(*g.rt).mission_level, 4);
        // Each mode has its own carried level, so choosing one must leave the other at 0.
        EXPECT_EQ(c.parking ? carried(*g.rt).mission_level : carried(*g.rt).parking_level, 0);
        EXPECT_TRUE(s.loading_panel->active_self());
        EXPECT_FALSE(s.textobject->active_self());
        // The limit of 3 s ends the wait if the scene never arrives; the check after it then
        // reports the failure.
        g.rt->run_until([&] { return g.rt->active_scene()->name() == c.scene; }, 3);
        EXPECT_NEAR(g.since(std::string("scene ") + c.scene), 2.0, 0.02);
        EXPECT_EQ(g.errors(), 0);
    }
}

TEST(LevelSelection, WithTheManagerTheLoadingSequenceShowsItsAdsInOrder) {
    Game g;
    AdsDouble ads;
    // Installed before the load, and the list is not cleared afterwards, so an ad call made while
    // the scene starts would shift every entry compared below.
    ads.install(*g.rt);
    g.load("Mode Selection");
    auto& s = screen<LevelSelction1>(g);
    const double t0 = g.rt->now_us() * 1e-6;
    std::vector<std::pair<double, std::string>> seen;
    s.Selectlevel(2);
    // Stamps the calls not yet seen with the current time. The size of seen doubles as the index
    // of the first new call, so running it again without new calls adds nothing.
    auto record = [&] {
        for (std::size_t i = seen.size(); i < ads.calls.size(); ++i)
            seen.push_back({g.rt->now_us() * 1e-6 - t0, ads.calls[i]});
    };
    // Catches the call made inside Selectlevel itself, before time moves on, so that it is stamped
    // 0.
    record();
    g.rt->run_until(
        [&] {
            // Records before testing the scene, so calls made up to the moment of the change are
            // still picked up.
            record();
            return g.rt->active_scene()->name() == "ParkingMode";
        },
        7);
    const std::vector<std::pair<double, std::string>> want = {
        {0, "Hide_Left_SmallBannerEvent"},   {1.0, "ShowInterstitialAd"},
        {1.5, "Load_Left_SmallBanner"},      {1.5, "Show_Left_SmallBanner"},
        {1.5, "LoadMediumBanner"},           {1.5, "showmediumbanner"},
        {5.0, "Hide_Left_SmallBannerEvent"}, {5.0, "HideMediumBannerEvent"}};
    // Only a lower bound, because the last poll runs with ParkingMode already active and can pick
    // up calls of that scene behind the eight wanted.
    ASSERT_GE(seen.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(seen[i].second, want[i].second) << i;
        // The tolerance is a little more than one frame of 16.7 ms.
        EXPECT_NEAR(seen[i].first, want[i].first, 0.02) << want[i].second;
    }
    EXPECT_NEAR(g.trace.when("scene ParkingMode") - t0, 5.5, 0.02);
}

TEST(LevelSelection, ManagerGoneMidWaitStillLoadsTheScene) {
    Game g;
    AdsDouble ads;
    ads.install(*g.rt);
    g.load("Mode Selection");
    screen<LevelSelction>(g).Selectlevel(0);
    // Two seconds falls between the banner calls at 1.5 s and the hide calls at 5.0 s in the
    // schedule checked above.
    g.until(2.0);
    ads.destroy();
    std::size_t calls = ads.calls.size();
    g.rt->run_until([&] { return g.rt->active_scene()->name() == "SampleScene"; }, 5);
    EXPECT_EQ(g.rt->active_scene()->name(), "SampleScene");
    // The hide calls still to come must be skipped once the manager is gone, without stopping the
    // sequence before its scene load.
    EXPECT_EQ(ads.calls.size(), calls);
    EXPECT_EQ(g.errors(), 0);
}

TEST(LevelSelection, TheLastLevelPressedWins) {
    Game g;
    g.load("Mode Selection");
    auto& s = screen<LevelSelction>(g);
    s.Selectlevel(1);
    g.until(0.5);
    // This press replaces the carried level while the first wait goes on: the scene comes at 2.0 s
    // rather than 2.5 s, and it opens level 6 because the level is read only then.
    s.Selectlevel(6);
    g.rt->run_until([&] { return g.rt->active_scene()->name() == "SampleScene"; }, 3);
    EXPECT_NEAR(g.since("scene SampleScene"), 2.0, 0.02);  // the first sequence loads
    EXPECT_TRUE(g.gp().Levels[6].active());
}

TEST(LevelSelection, BackLeadsToTheGarageAndModeAddOpensItsOwnGame) {
    Game g;
    g.load("Mode Selection");
    screen<LevelSelction>(g).ModeAdd();
    screen<LevelSelction1>(g).ModeAdd();
    const Settings& st = g.rt->settings();
    // Both screens share the operation but open different settings, and the order of the list
    // follows the two presses.
    EXPECT_EQ(g.trace.grep(" link "), (std::vector<std::string>{"link " + st.link("sibling_c"),
                                                                "link " + st.link("sibling_d")}));
    screen<LevelSelction1>(g).Bck();
    g.rt->step(16667);
    EXPECT_EQ(g.rt->active_scene()->name(), "Garage");
}

TEST(ModeSelection, ModeButtonsOpenTheirPanelsAndCarryTheirTags) {
    Game g;
    g.load("Mode Selection");
    Object* mission = g.rt->find_tagged("MissionMode");
    Object* parking = g.rt->find_tagged("ParkingMode");
    ASSERT_NE(mission, nullptr);
    ASSERT_NE(parking, nullptr);
    // Goes through the button's own binding, so the check covers the scene's wiring as well as the
    // panel switch.
    parking->get<Button>()->press();
    EXPECT_TRUE(g.rt->find("Canvas/ParkingPanel")->active());
    EXPECT_FALSE(g.rt->find("Canvas/ModePanel")->active());
    EXPECT_FALSE(g.rt->find("Canvas/MissionPanel")->active());
}

}  // namespace
}  // namespace slog::test
