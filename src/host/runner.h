#pragma once
// The headless runner: launches the game at build index 0 on the headless clock, plays scripts
// against it and keeps the trace. The desktop window drives the same runner.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/game_classes.h"
#include "host/script.h"
#include "platform/ads/stand_ins.h"
#include "platform/engine/load_cache.h"
#include "platform/engine/runtime.h"

namespace slog {

// A command that cannot go on: exit code 1 (an expectation failed) or 2 (the script is wrong
// for this game: unknown target, a button that cannot be pressed, ...).
struct ScriptFailure : std::runtime_error {
    ScriptFailure(int code, const std::string& what) : std::runtime_error(what), code(code) {}
    int code;
};

class Runner;

struct RunnerConfig {
    const ClassRegistry* classes = nullptr;
    std::filesystem::path scenes_dir;
    std::vector<std::string> build_order;  // empty: the build order file in scenes_dir
    Settings settings;
    // Opens the persistent store at each launch. What it reports (a file moved aside) goes into
    // `errors` and is logged once the runtime exists. Tests may hand out one store every time;
    // unset, every launch gets an empty store in memory.
    std::function<std::shared_ptr<Store>(std::vector<std::string>& errors)> open_store;
    TraceSink* out = nullptr;  // file or standard output; the runner keeps every line itself
    Host* host = nullptr;      // the window's; headless by default
    GameHooks hooks;
    std::ostream* err = nullptr;  // script failures and error lines; std::cerr by default
    // For the window: runs after every frame (drawing), and sees each command first; returning
    // true means it carried the command out (press by a click, screenshot).
    std::function<void(Runner&)> after_frame;
    std::function<bool(Runner&, const Command&)> intercept;
    // Runs before a relaunch throws the runtime away (the window drops what it drew and played).
    std::function<void(Runner&)> on_relaunch;
    // Checks what only the window can (`expect layout`, `expect focus`): empty when it holds,
    // else what was found. Unset, such a condition is a script error (exit 2).
    std::function<std::optional<std::string>(const Runner&, const Condition&)> window_check;
};

class Runner {
  public:
    // One headless frame: 1/60 s, shortened to land on the next due wake-up or a wait's end.
    static constexpr int64_t kFrameUs = 16667;

    explicit Runner(RunnerConfig cfg);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // A new runtime on the store, build index 0 loaded by a launch frame of zero length, so its
    // creation and scene start happen at T 0. Throws std::runtime_error when it fails to load.
    void launch();
    // Throws the runtime away (every process-wide value with it) and launches again on the same
    // store file. The trace's T goes on counting from the first launch.
    void relaunch();
    // What a run carries over a relaunch, for a host whose relaunch starts a new process (the
    // browser reloads its page): taken up by the new process before its first launch.
    struct Carried {
        int64_t clock_us = 0;
        ads::AdsWorld ads;
        ads::ConsentWorld consent;
        std::vector<std::string> lines;  // the trace so far (for `expect trace`)
    };
    Carried carried() const;
    void take_up(Carried c);

    Runtime& runtime() const { return *rt_; }
    bool launched() const { return rt_ != nullptr; }
    const LoadCache& load_cache() const { return load_cache_; }
    // Unscaled microseconds since the first launch.
    int64_t clock_us() const;

    void frame(int64_t dt_us);
    // Frames for `us` microseconds on the headless clock. `before` runs before each frame and
    // ends the run early by returning false.
    void run_for(int64_t us, const std::function<bool()>& before = {});

    // 0 when the script ends, 1 when an expectation fails, 2 when the script is wrong; the
    // failure is written to the error stream as "SCRIPT:LINE: COMMAND: what".
    // `first`: the index of the command to start at (a run continued after a relaunch).
    int run_script(const Script& script, std::size_t first = 0);
    // The index in the script of the command being played.
    std::size_t command_index() const { return command_; }
    // Plays one command; throws ScriptFailure.
    void execute(const Command& c);
    // Runs until the game quits or `seconds` pass (no limit when absent).
    void run_headless(std::optional<double> seconds);

    // Every trace line so far, across relaunches.
    const std::vector<std::string>& trace_lines() const { return lines_; }

    // TARGET of a script: an object path in the active scene (then among the survivors),
    // CLASS.field or CLASS.field[i] of the live CLASS component, or tag:TAG. Throws
    // ScriptFailure (2) naming what is missing.
    Object& resolve(std::string_view target) const;
    // The first active object tagged "Player" with a VehicleController in the active scene.
    Object* player_vehicle() const;
    // Empty when the condition holds, else what was found instead.
    std::optional<std::string> check(const Condition& c) const;

  private:
    struct Sink : TraceSink {
        Runner* runner = nullptr;
        void line(std::string_view text) override;
    };
    // Every `error` line also goes to the error stream, whether or not a trace is written: the
    // same text up to three times, then once a minute of play with the count held back.
    void echo_error(std::string_view text);
    struct Echoed {
        int shown = 0, held = 0;
        int64_t last_us = 0;
    };
    [[noreturn]] void fail(int code, const std::string& what) const;
    void sdk_command(const Command& c);
    void consent_command(const Command& c);

    // In a script, a scene that could not be loaded fails it (exit 1).
    void check_loads();
    // The game asked to start again (a reset of the progress): done between frames.
    void honour_relaunch();

    RunnerConfig cfg_;
    std::ostream* err_;  // script failures and error lines
    bool scripted_ = false;
    int failed_loads_seen_ = 0;
    Sink sink_;
    Host headless_host_;
    // Scene files and terrain built once for every launch of this runner (a relaunch reloads).
    LoadCache load_cache_;
    std::shared_ptr<Store> store_;
    std::unique_ptr<Runtime> rt_;
    int64_t earlier_launches_us_ = 0;
    std::vector<std::string> lines_;
    std::unordered_map<std::string, Echoed> echoed_;
    std::size_t command_ = 0;
    std::optional<std::pair<ads::AdsWorld, ads::ConsentWorld>> worlds_;  // kept by a relaunch
};

}  // namespace slog
