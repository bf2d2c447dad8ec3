/*
 * Turns the window's settings into text and back, and keeps them on disk. read_host_settings()
 * loads the whole file and hands it to parse_host_settings(), which starts from the defaults,
 * overwrites one field per good line and collects errors instead of stopping.
 * write_host_settings() formats the settings into a temporary file and renames it over the real
 * one. Failures come back as text rather than exceptions from the filesystem calls that take an
 * error code.
 */
#include "host/window/host_settings.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace slog {

namespace fs = std::filesystem;

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // getline leaves the carriage return of a Windows line ending, which would otherwise become
    // part of the value.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Accepts only a complete integer in range: "80%" stops before the end and "+80" does not parse.
// On failure `out` is untouched, so the setting keeps its earlier value.
bool whole(std::string_view v, int lo, int hi, int* out) {
    int n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || p != v.data() + v.size() || n < lo || n > hi) return false;
    *out = n;
    return true;
}

}  // namespace

fs::path host_settings_path() {
    // The XDG rules: a relative XDG_CONFIG_HOME is ignored.
    fs::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME");
        xdg && *xdg && fs::path(xdg).is_absolute())
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".config";
    else
        return {};
    return base / "slogmire" / "window.conf";
}

int step_volume(int volume, bool up) {
    // Rounds down to a step first. From 75, below is 70, so up gives 80 and down gives 70; from
    // 70, down gives 60. The clamp holds the ends at 0 and 100.
    int below = volume / kVolumeStep * kVolumeStep;
    int v = up ? below + kVolumeStep : (volume % kVolumeStep ? below : below - kVolumeStep);
    return std::clamp(v, 0, 100);
}

HostSettingsFile parse_host_settings(const std::string& text, const std::string& name) {
    HostSettingsFile out;
    HostSettings& s = out.settings;
    std::istringstream in(text);
    std::string raw;
    // When a key appears twice, the last usable value wins.
    for (int line = 1; std::getline(in, raw); ++line) {
        std::string_view l = trim(raw);
        if (l.empty() || l.front() == '#') continue;
        auto bad = [&](const std::string& what) {
            out.errors.push_back(name + ":" + std::to_string(line) + ": " + what);
        };
        auto eq = l.find('=');
        if (eq == std::string_view::npos) {
            bad("expected KEY = VALUE, not '" + std::string(l) + "'");
            continue;
        }
        std::string_view key = trim(l.substr(0, eq)), value = trim(l.substr(eq + 1));
        std::string v(value);
        if (key == "volume") {
            if (!whole(value, 0, 100, &s.volume))
                bad("volume must be a whole number from 0 to 100, not '" + v + "'");
        } else if (key == "fullscreen") {
            if (value == "yes" || value == "true" || value == "1")
                s.fullscreen = true;
            else if (value == "no" || value == "false" || value == "0")
                s.fullscreen = false;
            else
                bad("fullscreen must be yes or no, not '" + v + "'");
        } else if (key == "width" || key == "height") {
            int& dim = key == "width" ? s.width : s.height;
            if (!whole(value, kMinWindow, kMaxWindow, &dim))
                bad(std::string(key) + " must be a whole number of pixels from " +
                    std::to_string(kMinWindow) + " to " + std::to_string(kMaxWindow) + ", not '" +
                    v + "'");
        } else {
            bad("unknown setting '" + std::string(key) + "' (volume, fullscreen, width, height)");
        }
    }
    return out;
}

HostSettingsFile read_host_settings(const fs::path& file) {
    std::error_code ec;
    // A failed existence check counts as absent too, since exists() then returns false.
    if (file.empty() || !fs::exists(file, ec)) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {HostSettings{}, {file.string() + ": cannot be read"}};
    std::ostringstream text;
    text << in.rdbuf();
    return parse_host_settings(text.str(), file.string());
}

std::string format_host_settings(const HostSettings& s) {
    return "# Slogmire's window: master volume (percent), full screen (yes or no) and the\n"
           "# window's size in pixels. The game's progress is kept elsewhere.\n"
           "volume = " +
           std::to_string(s.volume) + "\nfullscreen = " + (s.fullscreen ? "yes" : "no") +
           "\nwidth = " + std::to_string(s.width) + "\nheight = " + std::to_string(s.height) + "\n";
}

std::string write_host_settings(const fs::path& file, const HostSettings& s, bool keep_old_as_bad) {
    std::error_code ec;
    if (file.empty()) return "no folder for the window's settings (HOME is not set)";
    // create_directories() also returns false when the folder is already there, so only `ec` tells
    // a real failure.
    if (file.has_parent_path() && !fs::create_directories(file.parent_path(), ec) && ec)
        return file.string() + ": cannot create its folder: " + ec.message();
    if (keep_old_as_bad && fs::exists(file, ec)) {
        fs::path bad = file;
        bad += ".bad";
        fs::rename(file, bad, ec);
        if (ec) return file.string() + ": cannot keep it as " + bad.string() + ": " + ec.message();
    }
    // Placed beside the target so that the rename stays within one filesystem.
    fs::path tmp = file;
    tmp += ".new";
    {
        // The inner block closes the stream before the rename, which Windows may refuse on an open
        // file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << format_host_settings(s);
        // Pushes buffered text out now, so a full disk shows in the check below.
        out.flush();
        if (!out) {
            fs::remove(tmp, ec);
            return tmp.string() + ": cannot be written";
        }
    }
    fs::rename(tmp, file, ec);
    if (ec) {
        // Built before the cleanup, because remove() overwrites `ec`.
        std::string why = file.string() + ": cannot be replaced: " + ec.message();
        fs::remove(tmp, ec);
        return why;
    }
    return {};
}

}  // namespace slog
