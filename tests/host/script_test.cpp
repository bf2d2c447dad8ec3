#include <gtest/gtest.h>

#include "host/script.h"

namespace slog {
namespace {

TEST(Script, KeepsLineNumbersAndTakesTheRestOfTheLineAsText) {
    Script s = parse_script(
        "# set-up\n"
        "\n"
        "  wait 0.5   # half a second\n"
        "call GamePlay1.Selectlevel 3\n"
        "expect text Canvas/Coins  1500 # coins\n"
        "wait-until text \"Canvas/Pause Panel\" Paused  now 2.5\n"
        "load Mode Selection\n"
        "expect scene Mode Selection\n"
        "drive 1 -0.5 3\r\n"
        "zone leave tag:Finish",
        "tour.txt");
    ASSERT_EQ(s.commands.size(), 8u);
    using Op = Command::Op;
    const auto& c = s.commands;
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[0].op, Op::Wait);
    EXPECT_EQ(c[0].seconds, 0.5);
    EXPECT_EQ(c[0].source, "wait 0.5");
    EXPECT_EQ(c[1].target, "GamePlay1");
    EXPECT_EQ(c[1].name, "Selectlevel");
    EXPECT_EQ(c[1].arg, 3);
    // A text runs to the end of the line, `#` included.
    EXPECT_EQ(c[2].cond.kind, Condition::Kind::Text);
    EXPECT_EQ(c[2].cond.text, "1500 # coins");
    EXPECT_EQ(c[3].cond.target, "Canvas/Pause Panel");
    EXPECT_EQ(c[3].cond.text, "Paused  now");
    EXPECT_EQ(c[3].seconds, 2.5);
    EXPECT_EQ(c[4].target, "Mode Selection");
    EXPECT_EQ(c[5].cond.target, "Mode Selection");
    EXPECT_EQ(c[6].throttle, 1);
    EXPECT_EQ(c[6].steer, -0.5);
    EXPECT_EQ(c[6].line, 9);
    EXPECT_EQ(c[7].zone_kind, 2);
    EXPECT_EQ(c[7].target, "tag:Finish");
}

TEST(Script, RejectsWrongLinesNamingTheProblem) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"jump 3", "unknown command 'jump'"},
        {"wait", "missing seconds"},
        {"wait -1", "must not be negative"},
        {"wait 1s", "seconds must be a number, not '1s'"},
        {"wait 1 2", "unexpected '2'"},
        {"press", "missing target"},
        {"call GamePlay1", "CLASS.OP"},
        {"call GamePlay1.Next x", "argument must be a whole number"},
        {"zone inside Finish", "zone event must be enter|stay|leave"},
        {"drive 2 0 1", "throttle must be between -1 and 1"},
        {"pointer move", "missing DX"},
        {"app sleep", "app state must be background|foreground"},
        {"network maybe", "network state must be off|on"},
        {"relaunch now", "unexpected 'now'"},
        {"store Coins 1.5", "value must be a whole number"},
        {"select garage 1", "selection must be mission|parking|vehicle"},
        {"load", "missing scene name"},
        {"expect", "missing condition"},
        {"expect colour Canvas red", "unknown condition 'colour'"},
        {"expect active Canvas yes", "active must be false|true"},
        {"expect near A B -1", "distance must not be negative"},
        {"expect trace", "missing trace text"},
        {"wait-until scene MainMenu", "seconds must be a number"},
        {"wait-until 5", "needs a condition and seconds"},
        {"press \"Canvas/Pause", "unclosed quote"},
        // Times past the limit or beyond the double range would overflow the clock.
        {"wait 1e400", "seconds '1e400' is out of range"},
        {"wait 1000000.5", "seconds must be at most 1000000"},
        {"wait nan", "seconds must be a number"},
        {"wait inf", "seconds must be a number"},
        {"drive 1 0 2e6", "seconds must be at most 1000000"},
        {"autopilot 1e300", "seconds must be at most 1000000"},
        {"wait-until scene MainMenu 1e7", "seconds must be at most 1000000"},
        {"wait-until scene MainMenu 1e999", "out of range"},
        {"pointer move 1e39", "DX '1e39' is out of range"},
        {"expect timescale 1e300", "out of range"},
        {"key press Up", "key action must be up|down"},
        {"key down", "missing key name"},
        {"window size 800", "missing height"},
        {"window size 0 600", "1 to 16384 pixels"},
        {"window move 1 2", "window setting must be size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            parse_script(std::string("wait 1\n\n") + c.line);
            ADD_FAILURE() << "accepted";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line, 3);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace slog
