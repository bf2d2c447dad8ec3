// The interactive loop on the real game, fed plain events and wall time as the window's poll
// would give them: a full-screen ad stops the game's clock, a lost focus pauses a level and
// mutes the host without sending the game to the background, minimising does send it there.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include "game_fixture.h"
#include "host/runner.h"
#include "host/setup.h"
#include "host/window/session.h"
#include "platform/ads/stand_ins.h"

namespace slog {
namespace {

namespace fs = std::filesystem;
constexpr int64_t kPassUs = 16667;  // a 60 Hz display

struct Port : SessionPort {
    std::vector<std::string> calls;
    void mute(bool m) override { calls.push_back(m ? "mute" : "unmute"); }
    void suspend_audio(bool s) override { calls.push_back(s ? "suspend" : "resume"); }
    void host_setting(HostAction a) override { calls.push_back("host " + std::to_string(int(a))); }
};

class Loop : public test::GameFixture {
  protected:
    void SetUp() override { start("session"); }
    void script(const std::string& s) { play(s, "loop.txt"); }
    // Passes of the loop for `seconds` of wall time; returns how many ran a game frame.
    int passes(double seconds, const gfx::InputEvents& first = {}) {
        int frames = 0;
        gfx::InputEvents ev = first;
        for (int64_t t = 0; t < static_cast<int64_t>(seconds * 1e6); t += kPassUs) {
            frames += session_.play(*runner_, ev, kPassUs, 1280, 720);
            ev = {};
        }
        return frames;
    }
    bool active(const std::string& path) { return rt().find(path)->active(); }
    // The T of the first trace line from `from` on that contains `text`, or -1.
    double when(const std::string& text, std::size_t from = 0) {
        const auto& lines = runner_->trace_lines();
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return std::stod(lines[i]);
        return -1;
    }
    std::size_t index_of(const std::string& text, std::size_t from) {
        const auto& lines = runner_->trace_lines();
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return i;
        return lines.size();
    }
    std::size_t trace_size() { return runner_->trace_lines().size(); }

    Port port_;
    Session session_{port_};
};

const char* const kLevel0 =
    "store Policy0 1\nwait-until scene MainMenu 9\nselect mission 0\nload SampleScene\nwait 0.05\n";

TEST_F(Loop, AnInterstitialOnScreenStopsTheLevelsTimelineUntilItCloses) {
    script(kLevel0);
    const double start = when("scene SampleScene");
    ASSERT_GT(start, 0);
    passes(5);  // the intro's camera flight is under way; its skip button shows at 14 s
    ASSERT_FALSE(active("Canvas/SkipBtn"));
    script("call AdmobAdsManager.ShowInterstitialAd\nexpect trace sdk show interstitial\n");
    ASSERT_TRUE(rt().ads_stand_in().on_screen());
    const int64_t shown_at = rt().now_us(), scaled_at = rt().scaled_us();
    const std::size_t lines = trace_size();

    // Half a minute behind the ad: not a frame, not a trace line, not a microsecond of game.
    EXPECT_EQ(passes(30), 0);
    EXPECT_EQ(rt().now_us(), shown_at);
    EXPECT_EQ(rt().scaled_us(), scaled_at);
    EXPECT_EQ(trace_size(), lines);
    EXPECT_FALSE(active("Canvas/SkipBtn"));

    // The back button closes it; that pass's frame delivers what the ad did, in order.
    gfx::InputEvents back;
    back.menu.push_back(gfx::MenuKey::Back);
    EXPECT_EQ(passes(kPassUs * 1e-6, back), 1);
    EXPECT_FALSE(rt().ads_stand_in().on_screen());
    const double t = shown_at * 1e-6;
    EXPECT_NEAR(when("sdk opened interstitial", lines), t, 0.02);
    EXPECT_NEAR(when("sdk closed interstitial", lines), t, 0.02);
    EXPECT_LT(index_of("sdk opened interstitial", lines),
              index_of("sdk closed interstitial", lines));

    // The intro goes on where it stood: its skip button 14 s after the level started, counting
    // only the time the game ran.
    passes(8.8);
    EXPECT_FALSE(active("Canvas/SkipBtn"));
    passes(0.4);
    EXPECT_TRUE(active("Canvas/SkipBtn"));
    EXPECT_NEAR(when("active SampleScene:Canvas/SkipBtn true") - start, 14, 0.05);
    EXPECT_LT(when("sdk load app-open"), 0) << "an ad of the game's own is not the background";
}

TEST_F(Loop, ALostFocusPausesALevelAndMutesTheHostButIsNoBackground) {
    script(
        "store Policy0 1\nwait-until scene MainMenu 9\nselect mission 1\nload SampleScene\n"
        "wait-until active GamePlay1.load0 false 10\n");
    passes(0.5);
    ASSERT_FALSE(active("Canvas/PausePanel"));
    gfx::InputEvents lost;
    lost.focus_lost = true;
    EXPECT_GT(passes(2, lost), 0) << "the game goes on behind another window";
    EXPECT_TRUE(active("Canvas/PausePanel"));
    EXPECT_FALSE(rt().app_paused());
    EXPECT_EQ(port_.calls, std::vector<std::string>{"mute"});
    gfx::InputEvents back;
    back.focus_gained = true;
    passes(1, back);
    EXPECT_TRUE(active("Canvas/PausePanel")) << "the player resumes, not the window";
    EXPECT_EQ(port_.calls, (std::vector<std::string>{"mute", "unmute"}));
    EXPECT_LT(when("app-open"), 0);

    // Lost again with the pause panel open: nothing more is pressed.
    std::size_t lines = trace_size();
    passes(0.1, lost);
    for (std::size_t i = lines; i < trace_size(); ++i)
        EXPECT_EQ(runner_->trace_lines()[i].find("active"), std::string::npos)
            << runner_->trace_lines()[i];
}

TEST_F(Loop, MinimisedTheGameIsInTheBackgroundAndStandsStill) {
    script(kLevel0);
    passes(0.5);
    gfx::InputEvents hide;
    hide.focus_lost = true;
    hide.background = true;
    const int64_t at = rt().now_us();
    EXPECT_EQ(passes(10, hide), 0);
    EXPECT_EQ(rt().now_us(), at);
    EXPECT_TRUE(rt().app_paused());
    EXPECT_FALSE(active("Canvas/PausePanel")) << "level 0's intro has no pause to press";
    gfx::InputEvents show;
    show.foreground = true;
    show.focus_gained = true;
    passes(1, show);
    EXPECT_FALSE(rt().app_paused());
    EXPECT_GT(when("sdk load app-open"), 0) << "back from the background: the app-open ad";
    EXPECT_EQ(port_.calls, (std::vector<std::string>{"mute", "suspend", "unmute", "resume"}));
}

}  // namespace
}  // namespace slog
