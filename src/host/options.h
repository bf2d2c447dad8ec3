#pragma once
// The command line of the `slogmire` binary.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace slog {

struct HostOptions {
    enum class Mode { Window, Headless, Check, SceneInfo, Help };
    Mode mode = Mode::Window;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> store;     // else default_store_path()
    std::optional<std::filesystem::path> settings;  // else ASSETS/settings.json when present
    std::optional<std::string> trace;               // a file, or "-" for standard output
    std::optional<double> seconds;                  // headless without a script
    std::filesystem::path assets;                   // scene files in assets/scenes
    std::string scene;                              // scene-info NAME

    std::filesystem::path scenes_dir() const { return assets / "scenes"; }
};

// Parses argv; throws std::invalid_argument with a message for the user.
HostOptions parse_command_line(const std::vector<std::string>& args);
extern const char* const kUsage;

// --assets, else $SLOG_ASSETS_DIR, else the repository's assets folder of this build.
std::filesystem::path default_assets_dir();
// $XDG_DATA_HOME/slogmire/store.db, else ~/.local/share/slogmire/store.db.
std::filesystem::path default_store_path();

// The desktop window's entry point, in builds that have a window.
int run_window(const HostOptions& options);

}  // namespace slog
