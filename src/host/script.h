#pragma once
// Scripts for the headless runner: one command per line, parsed up front so that a wrong
// script fails before the game runs a single frame.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace slog {

// A script that is wrong in itself; `line` is 1-based.
struct ScriptError : std::runtime_error {
    ScriptError(int line, const std::string& what) : std::runtime_error(what), line(line) {}
    int line;
};

// What an `expect` checks; `wait-until` waits for one of these.
struct Condition {
    enum class Kind {
        Scene,
        Active,
        Store,
        Text,
        Timescale,
        Volume,
        Drag,
        Near,
        OnGround,
        Trace,
        NoTrace,
        Layout,  // window only: every pressable button on screen and uncovered
        Focus,   // window only: the button that holds the keyboard and pad focus
    };
    Kind kind = Kind::Scene;
    std::string target, target2;  // TARGETs, or the scene name / store key
    std::string text;             // `text`, `trace` and `no-trace`
    double number = 0;            // timescale, volume, drag, near distance
    int value = 0;                // store
    bool flag = false;            // active
};

struct Command {
    enum class Op {
        Wait,
        Press,
        Call,
        Zone,
        Drive,
        Autopilot,
        Pointer,
        App,
        Network,
        Relaunch,
        Store,
        Screenshot,
        Key,
        WindowSize,
        WindowFocus,     // window only: `on` the window has the keyboard focus
        WindowMinimise,  // window only: `on` minimised (the background), else restored
        PadButton,       // window only: `target` the button, `on` down
        PadAxis,         // window only: `target` the axis, `dx` its value
        Touch,           // window only: finger `arg` down on `target` (`on`), or up
        Tilt,            // window only: the device's tilt, `dx` degrees (right positive)
        Select,
        Load,
        WaitUntil,
        Expect,
        Sdk,      // the ads SDK stand-in: adapters, fill, close, reward, paid, banner-open|close
        Consent,  // the consent SDK stand-in: status, form, fail, close, accept
    };
    enum class Pointer { Down, Up, Move };
    // How the window's autopilot works the truck: arrow keys, the pad, or fingers on the
    // on-screen controls.
    enum class Hands { Keys, Pad, Touch };

    Op op = Op::Wait;
    int line = 0;
    std::string source;  // the line as written, without its comment

    double seconds = 0;      // wait, drive, autopilot, wait-until
    std::string target;      // press, zone; CLASS for call; FILE, NAME, KEY or selection kind
    std::string name;        // OP of call
    std::optional<int> arg;  // call INT, store VALUE, select N
    int zone_kind = 0;       // 0 enter, 1 stay, 2 leave
    double throttle = 0, steer = 0;
    Pointer pointer = Pointer::Down;
    double dx = 0;
    bool on = false;            // app foreground, network on, key down, sdk fill ok
    Hands hands = Hands::Keys;  // autopilot
    int width = 0, height = 0;  // window size
    Condition cond;             // expect, wait-until
    // sdk / consent: `target` is the subcommand, `name` its argument (KIND, UNIT, a status),
    // `words` the adapter entries NAME=ready|notready[:DESCRIPTION].
    std::vector<std::string> words;
};

struct Script {
    std::string name;  // for messages: "tour.txt"
    std::vector<Command> commands;
};

// Throws ScriptError naming the line for an unknown command or a malformed argument. Targets
// are resolved only when the command runs.
Script parse_script(std::string_view text, std::string name = "script");

}  // namespace slog
