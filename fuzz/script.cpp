// Scripts: the parser on any bytes, then the player on what parses, against the real game
// (a script of many seconds is only parsed, so that each input stays quick).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "host/game_classes.h"
#include "host/runner.h"
#include "host/script.h"

namespace {

constexpr double kMaxPlayedSeconds = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace slog;
    std::string text(reinterpret_cast<const char*>(data), size);
    Script script;
    try {
        script = parse_script(text, "fuzz.txt");
    } catch (const ScriptError& e) {
        if (e.line < 1) __builtin_trap();
        return 0;
    }
    double seconds = 0;
    for (const Command& c : script.commands) {
        seconds += c.seconds;
        if (c.op == Command::Op::Relaunch || c.op == Command::Op::Load) seconds += 1;
    }
    if (seconds > kMaxPlayedSeconds) return 0;
    std::ostringstream err;
    RunnerConfig cfg;
    cfg.classes = &all_classes();
    cfg.scenes_dir = std::string(SLOG_ASSETS) + "/scenes";
    cfg.hooks = game_hooks();
    cfg.err = &err;
    Runner runner(cfg);
    runner.launch();
    int code = runner.run_script(script);
    if (code < 0 || code > 2) __builtin_trap();
    // The failure is the last line; error lines of the game may come before it.
    if (code != 0) {
        std::string e = err.str();
        std::size_t last = e.rfind('\n', e.size() < 2 ? 0 : e.size() - 2);
        last = last == std::string::npos ? 0 : last + 1;
        if (e.compare(last, 9, "fuzz.txt:") != 0) __builtin_trap();
    }
    return 0;
}
