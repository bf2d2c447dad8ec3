// The back button, Start and the focus loss on the game's real screens, laid out as the window
// draws them: every row of the back table, and where a lost focus pauses.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include "game_fixture.h"
#include "host/runner.h"
#include "host/setup.h"
#include "host/window/menu_nav.h"
#include "host/window/scene_view.h"

namespace slog {
namespace {

namespace fs = std::filesystem;

// Each row of the tests calls reach() for the screen's hits, asks one of the menu functions for an
// index into them, and has name_of() turn that index into text that can be compared.
class MenuKeys : public test::GameFixture {
  protected:
    void SetUp() override { start("menu-keys", false); }
    // A fresh install, then `script`; the screen as the window lays it out at 1280x720.
    std::span<const UiHit> reach(const std::string& script) {
        // The running game is let go before its store file is deleted, so that it neither holds
        // the file open nor writes to it afterwards. On the first call there may be no file yet,
        // which fs::remove accepts.
        runner_.reset();
        fs::remove(dir_ / "store.db");
        relaunch();
        play(script, "keys.txt");
        view_.build(runner_->runtime(), 1280, 720);
        // The hits belong to `view_` and stay good only until the next reach() builds it again.
        return view_.hits();
    }
    // Gives "nothing" for a negative index, and "ad:" with the hit's own name for one that has no
    // scene object. Otherwise it gives the object's path after the first colon, so
    // "X:Canvas/BackBtn" becomes "Canvas/BackBtn". Without a colon, find() returns npos, adding 1
    // wraps to 0, and the whole path is kept.
    static std::string name_of(std::span<const UiHit> hits, int i) {
        if (i < 0) return "nothing";
        const UiHit& h = hits[i];
        if (!h.object) return "ad:" + *h.name;
        std::string p = h.object->path();
        return p.substr(p.find(':') + 1);
    }

    // A member, not a local of reach(), because the span reach() returns points into it.
    SceneView view_;
};

// Failing the interstitial keeps a full-screen ad from covering the screen under test, and storing
// Policy0 gets past the privacy panel; the rows for those two screens leave the matching line out.
// The last newline matters, since rows append further commands directly.
const char* const kMenu =
    "sdk fill interstitial fail\nstore Policy0 1\nwait-until scene MainMenu 9\n";
// Starts with the same lines as kMenu, then waits for load0 to go inactive, so that the level's
// own buttons are up when the hits are taken.
const char* const kLevel =
    "sdk fill interstitial fail\nstore Policy0 1\nwait-until scene MainMenu 9\n"
    "select mission 1\nload SampleScene\nwait-until active GamePlay1.load0 false 10\n";

TEST_F(MenuKeys, TheBackButtonActsAsThePhonesDoesOnEveryScreen) {
    // Copied into strings because the rows append to them with +, which two C strings do not
    // allow.
    const std::string menu = kMenu, level = kLevel;
    struct Case {
        const char* what;
        std::string script;
        const char* pressed;
    } cases[] = {
        {"splash", "", "nothing"},
        {"privacy panel", "wait-until scene MainMenu 9\n", "nothing"},
        {"main menu", menu, "Canvas/MainPanel/ExitBtn"},
        {"leave the game?", menu + "press Canvas/MainPanel/ExitBtn\n",
         "Canvas/ExitPanel/Box/NoBtn"},
        {"settings", menu + "press Canvas/MainPanel/SettingsBtn\n",
         "Canvas/SettingsPanel/Box/BackBtn"},
        {"reset progress?",
         menu + "press Canvas/MainPanel/SettingsBtn\npress Canvas/SettingsPanel/Box/ResetBtn\n",
         "Canvas/ResetPanel/Box/NoBtn"},
        {"garage", menu + "load Garage\nwait 0.1\n", "Canvas/BackBtn"},
        {"not enough coins",
         menu + "load Garage\nwait 0.1\npress Canvas/RightBtn\npress Canvas/BuyBtn\n",
         "Canvas/LowPanel/Box/OkBtn"},
        {"purchased",
         menu + "store TotalCash 100000\nload Garage\nwait 0.1\npress Canvas/RightBtn\n"
                "press Canvas/BuyBtn\n",
         "Canvas/BuyPanel/Box/OkBtn"},
        {"mode selection", menu + "load Mode Selection\nwait 0.1\n", "Canvas/ModePanel/BackBtn"},
        {"mission levels", menu + "load Mode Selection\nwait 0.1\npress tag:MissionMode\n",
         "Canvas/MissionPanel/BackBtn"},
        {"a level", level, "Canvas/UI101/PauseBtn"},
        {"the pause panel", level + "press Canvas/UI101/PauseBtn\n",
         "Canvas/PausePanel/Box/ResumeBtn"},
        {"level-complete panel",
         level +
             "call GamePlay1.Complete_Level\nwait-until active GamePlay1.Game_Panels[0] true 5\n",
         "nothing"},
        {"level 0's intro",
         menu + "select mission 0\nload SampleScene\nwait-until active GamePlay1.load0 false 10\n",
         "nothing"},
        {"a full-screen ad",
         "store Policy0 1\nwait-until scene MainMenu 9\nload Mode Selection\n"
         "wait-until trace sdk show interstitial 5\n",
         "ad:AdClose"},
    };
    // Each row starts from a fresh install, so the coins and the purchase of the "purchased" row
    // do not reach the rows after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto hits = reach(c.script);
        // The index means something only with the hits it was found in, so both calls get the same
        // span.
        EXPECT_EQ(name_of(hits, back_button(hits)), c.pressed);
    }
}

TEST_F(MenuKeys, StartPausesAndResumesAndALostFocusPausesOnlyALevelInPlay) {
    const std::string level = kLevel;
    // `start` and `focus_loss` differ only in the "paused" row: Start resumes there, while a lost
    // focus must find nothing, or switching away from a paused game would set it going again.
    struct Case {
        const char* what;
        std::string script;
        const char* start;
        const char* focus_loss;
    } cases[] = {
        {"main menu", kMenu, "nothing", "nothing"},
        {"a level", level, "Canvas/UI101/PauseBtn", "Canvas/UI101/PauseBtn"},
        {"paused", level + "press Canvas/UI101/PauseBtn\n", "Canvas/PausePanel/Box/ResumeBtn",
         "nothing"},
        {"complete",
         level +
             "call GamePlay1.Complete_Level\nwait-until active GamePlay1.Game_Panels[0] true 5\n",
         "nothing", "nothing"},
        {"parking level", std::string(kMenu) + "select parking 0\nload ParkingMode\nwait 1.5\n",
         "Canvas/UI101/PauseBtn", "Canvas/UI101/PauseBtn"},
        {"trailer level, intro",
         std::string(kMenu) + "select mission 0\nload TrailerMission\nwait 0.5\n", "nothing",
         "nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto hits = reach(c.script);
        // Both lookups read the same laid-out screen and nothing is pressed between them, so the
        // second does not see an effect of the first.
        EXPECT_EQ(name_of(hits, start_button(hits)), c.start);
        EXPECT_EQ(name_of(hits, focus_pause_button(hits)), c.focus_loss);
    }
}

}  // namespace
}  // namespace slog
