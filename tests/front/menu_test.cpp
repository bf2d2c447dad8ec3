// The main menu: the policy gate, the panels, music and control settings, links and ad calls.
#include "front/MainMenu1.h"
#include "front/ads_double.h"
#include "mission/fixture.h"

namespace slog::test {
namespace {

// MainMenu must be the loaded scene, as the result is dereferenced unchecked. Tests call this
// again after each load instead of keeping the reference.
MainMenu1& menu(Game& g) {
    return *dynamic_cast<MainMenu1*>(g.rt->find_component("MainMenu1"));
}
// Needs a game begun with launch: after a plain load of MainMenu there is no player and menu_music
// is null. The audio source sits on the first child of the player's object, not on the object
// itself.
AudioSource& music(Game& g) {
    auto& player = dynamic_cast<Behaviour&>(*menu_music(*g.rt));
    return *player.object().first_child().get<AudioSource>();
}

TEST(MainMenu, PolicyGateOpensOnlyOnExactlyOne) {
    // A missing key, a stored 0 and a stored 2 must all keep the gate shut; the 2 rules out a
    // plain non-zero test.
    struct Case {
        bool stored;
        int policy;
        bool main_shown;
    } cases[] = {{false, 0, false}, {true, 0, false}, {true, 2, false}, {true, 1, true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.policy);
        Game g;
        if (c.stored) g.store.set_int("Policy0", c.policy);
        g.store.set_int("TotalCash", 4200);
        g.launch();
        // Panels[0] is the main panel and Panels[3] the policy panel; exactly one of the two may
        // show.
        EXPECT_EQ(menu(g).Panels[0].active(), c.main_shown);
        EXPECT_EQ(menu(g).Panels[3].active(), !c.main_shown);
        EXPECT_EQ(menu(g).totalCash->text(), "4200");
        EXPECT_EQ(g.rt->time_scale(), 1);
        EXPECT_EQ(g.rt->volume(), 1);
    }
}

TEST(MainMenu, AcceptIsRememberedAcrossLaunches) {
    Game g;
    g.launch();
    g.rt->find("Canvas/PolicyPanel/Box/AcceptBtn")->get<Button>()->press();
    EXPECT_EQ(g.store.get_int("Policy0"), 1);
    EXPECT_TRUE(menu(g).Panels[0].active());
    EXPECT_FALSE(menu(g).Panels[3].active());
    // Leaving and returning makes the menu start afresh, so the open gate must come from the
    // stored key and not from panel state left by the press.
    g.load("Garage");
    g.load("MainMenu");
    EXPECT_TRUE(menu(g).Panels[0].active());
    EXPECT_FALSE(menu(g).Panels[3].active());
}

TEST(MainMenu, PanelsOpenAndCloseAsTheirButtonsSay) {
    Game g;
    g.store.set_int("Policy0", 1);
    g.launch();
    MainMenu1& m = menu(g);
    // One digit per panel in the order main, settings, exit, policy: "1010" is the exit question
    // lying over the main panel.
    auto shown = [&] {
        std::string s;
        for (std::size_t i = 0; i < 4; ++i) s += m.Panels[i].active() ? '1' : '0';
        return s;
    };
    m.Sett();
    EXPECT_EQ(shown(), "0100");
    m.Bck();
    EXPECT_EQ(shown(), "1000");
    m.EXT();
    EXPECT_EQ(shown(), "1010");  // over the main panel
    m.Na();
    EXPECT_EQ(shown(), "1000");
    m.Accept();
    // Forced open, together with the settings and exit panels opened next, so that HideAll_Panels
    // has several to close, including the policy panel.
    m.Panels[3].set_active(true);
    m.Sett();
    m.EXT();
    m.HideAll_Panels();
    EXPECT_EQ(shown(), "0000");
    // Opening the exit question earlier must not have requested the quit; only Yes does.
    EXPECT_FALSE(g.rt->device().quit_requested());
    m.Yes();
    EXPECT_TRUE(g.rt->device().quit_requested());
}

TEST(MainMenu, ControlButtonsWriteTheKeyAndSetTheKitMode) {
    struct Case {
        // A pointer to the button's method lets one loop run all three modes.
        void (MainMenu1::*op)();
        int stored;
        ControlMode mode;
    } cases[] = {{&MainMenu1::Gyro1, 2, ControlMode::Gyro},
                 {&MainMenu1::Steering, 1, ControlMode::SteeringWheel},
                 {&MainMenu1::Touch, 0, ControlMode::TouchScreen}};
    Game g;
    g.launch();
    for (auto& c : cases) {
        (menu(g).*c.op)();
        EXPECT_EQ(g.store.get_int("MyControl"), c.stored);
        EXPECT_EQ(control_mode(*g.rt), c.mode);
    }
}

TEST(MainMenu, MusicOffStopsTheMusicBeforeTheSwitchIsWritten) {
    Game g;
    g.launch();
    ASSERT_TRUE(music(g).is_playing());
    // Marks the trace after launch, so the order checks skip the lines written while the game
    // started.
    std::size_t from = g.trace.lines.size();
    menu(g).MusicOff();
    EXPECT_LT(g.trace.index("stop DontDestroyOnLoad:MenuMusicPlayer/Music", from),
              g.trace.index("store Sound 0", from));
    EXPECT_FALSE(music(g).is_playing());
    EXPECT_EQ(g.rt->volume(), 0);
    // On again: written first, then started once; a second press does not restart the tune.
    from = g.trace.lines.size();
    menu(g).MusicOnn();
    menu(g).MusicOnn();
    EXPECT_LT(g.trace.index("store Sound 1", from),
              g.trace.index("play DontDestroyOnLoad:MenuMusicPlayer/Music", from));
    // Counted over the whole trace: one play from the launch and one from the first MusicOnn. The
    // second press adds none.
    EXPECT_EQ(g.trace.count("play DontDestroyOnLoad:MenuMusicPlayer/Music"), 2);
    EXPECT_TRUE(music(g).is_playing());
    EXPECT_EQ(g.rt->volume(), 1);
    // Off, then to the garage and back: the switch stays off, the volume comes back.
    menu(g).MusicOff();
    g.load("Garage");
    g.load("MainMenu");
    EXPECT_EQ(g.store.get_int("Sound"), 0);
    // The menu's start puts the volume back to 1 without touching the switch, so volume 1 and
    // Sound 0 stand together here.
    EXPECT_EQ(g.rt->volume(), 1);
}

TEST(MainMenu, MusicButtonsWithoutThePlayerOnlyWriteTheSwitch) {
    Game g;
    // A plain load instead of launch, which leaves the music player out; the next check confirms
    // it.
    g.load("MainMenu");
    ASSERT_EQ(menu_music(*g.rt), nullptr);
    menu(g).MusicOff();
    menu(g).MusicOnn();
    // The later press wins, so the 1 shows that MusicOnn still stores its switch with no player to
    // start.
    EXPECT_EQ(g.store.get_int("Sound"), 1);
    EXPECT_EQ(g.errors(), 0);
}

TEST(MainMenu, EachLinkOpensItsSetting) {
    Game g;
    g.load("MainMenu");
    MainMenu1& m = menu(g);
    const Settings& s = g.rt->settings();
    struct Case {
        void (MainMenu1::*op)();
        // RateUs is the one link built from two parts, the store address followed by the package
        // id; the others are settings used as they are.
        std::string url;
    } cases[] = {{&MainMenu1::RateUs, s.link("store_details") + s.package_id},
                 {&MainMenu1::Add, s.link("sibling_a")},
                 {&MainMenu1::Add1, s.link("sibling_b")},
                 {&MainMenu1::Mor, s.link("maker_page")},
                 {&MainMenu1::Privicy1, s.link("privacy_page")}};
    for (auto& c : cases) {
        // An empty setting would leave nothing but the bare prefix to compare.
        ASSERT_FALSE(c.url.empty());
        (m.*c.op)();
        ASSERT_FALSE(g.trace.grep(" link ").empty());
        EXPECT_EQ(g.trace.grep(" link ").back(), "link " + c.url);
    }
    // One link for each of the five presses, so none opens a second page.
    EXPECT_EQ(g.trace.count(" link "), 5);
}

TEST(MainMenu, AdCallsOnlyWhenTheManagerIsPresent) {
    Game g;
    AdsDouble ads;
    // Must come before the load, because the menu makes its first ad calls while it starts.
    ads.install(*g.rt);
    g.load("MainMenu");
    EXPECT_EQ(ads.calls, (std::vector<std::string>{"Load_Left_SmallBanner", "Show_Left_SmallBanner",
                                                   "HideMediumBannerEvent"}));
    // Drops the start-up calls, so the next comparison covers only the exit question.
    ads.calls.clear();
    // The exit button opens the medium banner under the question; "no" hides it.
    g.rt->find("Canvas/MainPanel/ExitBtn")->get<Button>()->press();
    g.rt->find("Canvas/ExitPanel/Box/NoBtn")->get<Button>()->press();
    EXPECT_EQ(ads.calls, (std::vector<std::string>{
                             "LoadMediumBanner",
                             "ShowMediumBanner " +
                                 std::to_string(static_cast<int>(BannerPosition::BottomLeft)),
                             "HideMediumBannerEvent"}));
    ads.destroy();
    menu(g).ADDONN();
    menu(g).HIDEADD();
    g.load("MainMenu");
    // Still the three calls from the exit question: neither the direct calls nor the menu's new
    // start reached the absent manager.
    EXPECT_EQ(ads.calls.size(), 3u);
    EXPECT_EQ(g.errors(), 0);
}

// Reset progress: asked first; confirmed, every key but the privacy acceptance and the player's
// choices goes in one durable clear and the game asks to start again.
TEST(MainMenu, ResetProgressAsksThenClearsAllButThePlayersChoices) {
    Game g;
    for (const char* k : {"Policy0", "TotalCash", "Level4", "Level07", "Vehicle2"})
        g.store.set_int(k, 1);
    g.store.set_int("Sound", 0);
    g.store.set_int("MyControl", 1);
    g.launch();
    // Presses by scene path, so the reset is tried through the buttons' own bindings.
    auto press = [&](const char* path) { g.rt->find(path)->get<Button>()->press(); };
    press("Canvas/MainPanel/SettingsBtn");
    press("Canvas/SettingsPanel/Box/ResetBtn");
    EXPECT_TRUE(g.rt->find("Canvas/ResetPanel")->active());
    press("Canvas/ResetPanel/Box/NoBtn");
    EXPECT_FALSE(g.rt->find("Canvas/ResetPanel")->active());
    // Answering no must leave the progress in place and ask for no relaunch.
    EXPECT_EQ(g.store.get_int("TotalCash"), 1);
    EXPECT_FALSE(g.rt->device().relaunch_requested());

    press("Canvas/SettingsPanel/Box/ResetBtn");
    press("Canvas/ResetPanel/Box/YesBtn");
    EXPECT_FALSE(g.rt->find("Canvas/ResetPanel")->active());
    for (const char* gone : {"TotalCash", "Level4", "Level07", "Vehicle2"})
        EXPECT_FALSE(g.store.has_key(gone)) << gone;
    EXPECT_EQ(g.store.get_int("Policy0"), 1);
    // Sound was stored as 0, and get_int also gives 0 for a missing key, so only has_key can show
    // that it survived.
    EXPECT_TRUE(g.store.has_key("Sound"));
    EXPECT_EQ(g.store.get_int("MyControl"), 1);
    // The trace line names the keys that are kept; a count of 1 holds the reset to a single clear.
    EXPECT_EQ(g.trace.count("store-cleared Policy0 Sound MyControl"), 1);
    EXPECT_TRUE(g.rt->device().relaunch_requested());
}

}  // namespace
}  // namespace slog::test
