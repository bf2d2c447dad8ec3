/*
 * Feeds short scripts to parse_script and inspects the result: a Script whose commands hold the
 * parsed fields, or a ScriptError with a line number and a message. Nothing is executed, so no
 * game or window is needed. Fields such as arg, dx, on and target are shared between operations,
 * so a command's op decides how they are to be read. Accepted lines are compared field by field,
 * while wrong ones run through a table of expected message fragments.
 */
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
    // An assertion, not an expectation, since the indexing below would run past the end if a
    // command were lost. Ten lines give eight commands: the comment and the blank line produce
    // none.
    ASSERT_EQ(s.commands.size(), 8u);
    using Op = Command::Op;
    const auto& c = s.commands;
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[0].op, Op::Wait);
    EXPECT_EQ(c[0].seconds, 0.5);
    // The source is kept without the indentation, the trailing comment and the blanks before that
    // comment.
    EXPECT_EQ(c[0].source, "wait 0.5");
    EXPECT_EQ(c[1].target, "GamePlay1");
    EXPECT_EQ(c[1].name, "Selectlevel");
    EXPECT_EQ(c[1].arg, 3);
    // A text runs to the end of the line, `#` included.
    EXPECT_EQ(c[2].cond.kind, Condition::Kind::Text);
    EXPECT_EQ(c[2].cond.text, "1500 # coins");
    EXPECT_EQ(c[3].cond.target, "Canvas/Pause Panel");
    // The last word, 2.5, is split off as the seconds; what remains is the text, with its inner
    // double blank kept.
    EXPECT_EQ(c[3].cond.text, "Paused  now");
    EXPECT_EQ(c[3].seconds, 2.5);
    EXPECT_EQ(c[4].target, "Mode Selection");
    EXPECT_EQ(c[5].cond.target, "Mode Selection");
    EXPECT_EQ(c[6].throttle, 1);
    EXPECT_EQ(c[6].steer, -0.5);
    EXPECT_EQ(c[6].line, 9);
    // Leave is the third of enter, stay and leave, so 2 fits a count from zero. This last line has
    // no newline and is still parsed.
    EXPECT_EQ(c[7].zone_kind, 2);
    EXPECT_EQ(c[7].target, "tag:Finish");
}

// Some cases pin rules that are easy to miss. wait-until takes its seconds from the last word, so
// "wait-until scene MainMenu" fails on MainMenu as a number, and "wait-until 5" is left without a
// condition. 1e39 and 1e300 fit a double, yet a pointer distance and a time scale refuse them.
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
        {"window move 1 2", "window command must be size|focus|minimise|restore"},
        {"window focus lost", "window focus must be off|on"},
        {"window minimise now", "unexpected 'now'"},
        {"pad down z", "pad button must be a|b|x|y|back|start|dpup|dpdown|dpleft|dpright"},
        {"pad press a", "pad action must be down|up|axis"},
        {"pad axis leftx", "missing axis value"},
        {"pad axis lefty 1.5", "axis value must be between -1 and 1"},
        {"pad axis wheel 0", "pad axis must be leftx|lefty|rightx|righty|lefttrigger"},
        {"touch down 0 Canvas/Gas", "finger must be 1 to 10"},
        {"touch down 11 Canvas/Gas", "finger must be 1 to 10"},
        {"touch down 1", "missing target"},
        {"touch up 1 Canvas/Gas", "unexpected 'Canvas/Gas'"},
        {"touch move 1", "touch action must be up|down"},
        {"tilt", "missing degrees"},
        {"autopilot 60 keys", "autopilot input must be pad|touch, not 'keys'"},
        {"autopilot 60 touch now", "unexpected 'now'"},
        {"tilt 91", "degrees must be between -90 and 90"},
        {"expect focus", "missing target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            // A valid command and a blank line go first, so a parser that counted commands instead
            // of lines would report 2, not 3.
            parse_script(std::string("wait 1\n\n") + c.line);
            ADD_FAILURE() << "accepted";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line, 3);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Script, ReadsTheWindowsOwnCommands) {
    Script s = parse_script(
        "window focus off\nwindow minimise\nwindow restore\npad down dpup\n"
        "pad axis righttrigger -0.25\ntouch down 10 Canvas/UI101/Gas\ntouch up 3\ntilt -12.5\n"
        "expect focus Canvas/MainPanel/PlayBtn\nautopilot 30 pad\nautopilot 30 touch\nautopilot "
        "9\n");
    using Op = Command::Op;
    const auto& c = s.commands;
    ASSERT_EQ(c.size(), 12u);
    EXPECT_EQ(c[0].op, Op::WindowFocus);
    EXPECT_FALSE(c[0].on);
    EXPECT_EQ(c[1].op, Op::WindowMinimise);
    EXPECT_TRUE(c[1].on);
    EXPECT_EQ(c[2].op, Op::WindowMinimise);
    // Restore has no operation of its own: it is WindowMinimise with on set to false.
    EXPECT_FALSE(c[2].on);
    EXPECT_EQ(c[3].op, Op::PadButton);
    EXPECT_TRUE(c[3].on);
    EXPECT_EQ(c[3].target, "dpup");
    EXPECT_EQ(c[4].op, Op::PadAxis);
    EXPECT_EQ(c[4].target, "righttrigger");
    // Axis values and tilt degrees both travel in dx.
    EXPECT_EQ(c[4].dx, -0.25);
    EXPECT_EQ(c[5].op, Op::Touch);
    EXPECT_EQ(c[5].arg, 10);
    EXPECT_EQ(c[5].target, "Canvas/UI101/Gas");
    EXPECT_FALSE(c[6].on);
    EXPECT_EQ(c[6].arg, 3);
    EXPECT_EQ(c[7].op, Op::Tilt);
    EXPECT_EQ(c[7].dx, -12.5);
    EXPECT_EQ(c[8].cond.kind, Condition::Kind::Focus);
    EXPECT_EQ(c[8].cond.target, "Canvas/MainPanel/PlayBtn");
    EXPECT_EQ(c[9].op, Op::Autopilot);
    EXPECT_EQ(c[9].hands, Command::Hands::Pad);
    EXPECT_EQ(c[10].hands, Command::Hands::Touch);
    // With no input named, autopilot falls back to the keys; the word "keys" itself is refused, as
    // the table above shows.
    EXPECT_EQ(c[11].hands, Command::Hands::Keys);
}

}  // namespace
}  // namespace slog
