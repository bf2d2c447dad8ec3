#pragma once
// The command line of the `slogmire` binary.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace slog {

struct HostOptions {
    enum class Mode { Window, Headless, Check, SceneInfo, Help, Version, ResetProgress };
    Mode mode = Mode::Window;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> store;     // else default_store_path()
    std::optional<std::filesystem::path> settings;  // else ASSETS/settings.json when present
    std::optional<std::string> trace;               // a file, or "-" for standard output
    std::optional<double> seconds;                  // headless without a script
    std::filesystem::path assets;                   // scene files in assets/scenes
    std::string scene;                              // scene-info NAME
    bool yes = false;                               // --reset-progress without asking

    std::filesystem::path scenes_dir() const { return assets / "scenes"; }
};

// The longest run --seconds asks for, as for a script's times.
inline constexpr double kMaxRunSeconds = 1e6;
// Scripts and settings files are read whole; anything larger is not one.
inline constexpr std::size_t kMaxInputFileBytes = 16u << 20;

// Parses argv (`--opt value` and `--opt=value`); throws std::invalid_argument with a message
// for the user that names the option and the value.
HostOptions parse_command_line(const std::vector<std::string>& args);
extern const char* const kUsage;
// --help: every option, the environment variables the game reads and where its files live.
extern const char* const kHelp;
// The game's version, as the package has it.
extern const char* const kVersion;

// --assets, else $SLOG_ASSETS_DIR, else the repository's assets folder of this build.
std::filesystem::path default_assets_dir();

// The whole of a script or settings file; throws std::runtime_error naming the file when it
// cannot be read, is a folder, or holds more than kMaxInputFileBytes (a device such as
// /dev/zero never ends).
std::string read_input_file(const std::filesystem::path& file);

// The desktop window's entry point, in builds that have a window.
int run_window(const HostOptions& options);
// The program that holds the window, found beside this one: `slogmire-window` next to it (the
// build tree), else ../libexec/slogmire/slogmire-window (installed in /usr/games).
std::filesystem::path window_program();

}  // namespace slog
