#pragma once
// The browser around the game: the page's own services (window.slogPage), the driver of a
// scripted run (window.slogRun and the slog* functions it exposes) and what the browser
// reports that SDL does not. Calls that wait for the browser (a Promise) return once it has
// answered; the rest of the program is suspended meanwhile (Asyncify) and the page's event
// loop runs, so the browser's events reach SDL's queue before the caller goes on.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace slog::web {

// ---- runner mode: the driver set window.slogRun before the page loaded
bool runner_mode();
std::string run_name();    // the script's file name ("level_0.txt")
std::string run_script();  // its text
std::string run_assets();  // a folder under the assets to run on ("demo"), or empty

// One window-mode command carried out by the driver through the browser's own events (the
// protocol's JSON request); returns once it resolved, and once the page has handled what it
// caused. False when there is no driver.
bool drive(const std::string& request);
bool has_driver();
// A file the script writes (a screenshot), handed to the driver.
void send_file(const std::string& path, std::string_view bytes);
// The run's end: the exit code of the native runner.
void exit_run(int code);
// Lets the page run (its events, the driver's calls) when about 10 ms of wall time passed since
// it last did; trace lines written so far go to the driver first.
void yield_slice();
// Lets the page run now.
void yield_now();

// What a relaunch leaves for the page that is loaded in its place (sessionStorage).
void save_continuation(const std::string& json);
std::optional<std::string> take_continuation();
[[noreturn]] void reload();

// ---- the page's services (each with a plain fallback when the page lacks it)
void open_link(const std::string& url);
void share(const std::string& subject, const std::string& text);
void quit();
void message(const std::string& text);
void keep_awake(bool on);
void ready();

// ---- the play loop
// The page's address asks for the trace in play mode (`?trace`).
bool play_trace();
// A game frame was played (Module.slog.frames, for tests).
void count_frame();
// Waits for the next animation frame (or for the page to be hidden or shown again).
void next_animation_frame();
// While the page is hidden: waits until it is shown again (or a second passed).
void wait_until_shown();
double now_ms();

// ---- what the browser reports
struct Orientation {
    double beta = 0, gamma = 0;
    int screen_angle = 0;
};
// The latest report of the device's orientation sensor, once per report.
std::optional<Orientation> take_orientation();
int screen_angle();
// "denied" once the player refused the orientation sensor (the page asks on the first tap),
// else "free".
std::string tilt_permission();
// Back gestures (the page's history entry popped: its slog_back) since the last call.
int take_back_gestures();
bool online();

// ---- saved progress
// Holds the store's Web Lock for as long as the page lives; false when another tab has it
// (after waiting a little when this page is a reload of one that had it).
bool lock_store();
// Mounts the browser's persistent storage (IndexedDB) at `dir` and loads what it holds.
// Throws std::runtime_error when the browser has none.
void mount_saves(const std::string& dir);
// Copies the file system's state of `file`'s folder to IndexedDB and returns once the browser
// reports it committed. Throws StoreError.
void persist(const std::string& file);

}  // namespace slog::web
