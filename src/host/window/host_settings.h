#pragma once
// The window's own settings, kept between runs in the user's config folder: the master volume,
// full screen and the window's size. They are the host's, never the game's: no game code reads
// them and the trace never shows them. The file is plain "key = value" lines a person may edit.
#include <filesystem>
#include <string>
#include <vector>

namespace slog {

struct HostSettings {
    int volume = 100;  // master volume, percent
    bool fullscreen = false;
    int width = 1280, height = 720;  // the window's size out of full screen

    bool operator==(const HostSettings&) const = default;
};

// The master volume moves in steps of this many percent.
inline constexpr int kVolumeStep = 10;
inline constexpr int kMinWindow = 320, kMaxWindow = 16384;
// One press of the volume's - or + (`up`): the next step that way, 0 to 100; a value typed into
// the file between the steps goes to the step beside it.
int step_volume(int volume, bool up);

// $XDG_CONFIG_HOME/slogmire/window.conf, else ~/.config/slogmire/window.conf; empty when
// neither is known (no HOME).
std::filesystem::path host_settings_path();

struct HostSettingsFile {
    HostSettings settings;            // defaults where the file said nothing usable
    std::vector<std::string> errors;  // "FILE:LINE: what is wrong", one per bad line
};
// An absent file gives the defaults and no error. A bad line (unknown key, a value out of its
// range) is reported and skipped; the lines around it still count.
HostSettingsFile read_host_settings(const std::filesystem::path& file);
HostSettingsFile parse_host_settings(const std::string& text, const std::string& name);
std::string format_host_settings(const HostSettings& s);

// Writes the file whole or not at all (a new file renamed over the old). A file that had bad
// lines is first kept beside it as FILE.bad, so nothing the player wrote is lost. Returns an
// error naming the file, or empty.
std::string write_host_settings(const std::filesystem::path& file, const HostSettings& s,
                                bool keep_old_as_bad);

}  // namespace slog
