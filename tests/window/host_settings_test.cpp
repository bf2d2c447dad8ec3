// The window's own settings file: where it lives, what it reads, what a bad line does, and that
// writing it loses nothing a person wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "host/window/host_settings.h"

namespace slog {
namespace {

namespace fs = std::filesystem;

// Checks how the window's settings are located, parsed, formatted, stepped and stored, using the
// process's real environment and a real temporary folder. The path test changes HOME and
// XDG_CONFIG_HOME, which the whole process shares, and puts them back at the end. The parsing and
// volume tests work purely in memory. The last test works through one file on disk, each step
// starting from what the step before left there, so its order matters. Files are read back in
// binary, so that a kept copy can be compared byte for byte.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(HostSettings, LiveInTheXdgConfigFolder) {
    // Copied into strings because a pointer from getenv may go stale after setenv. Unset and empty
    // look the same here, and either one ends the test unset.
    std::string home = getenv("HOME") ? getenv("HOME") : "";
    std::string xdg = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    setenv("HOME", "/home/player", 1);
    setenv("XDG_CONFIG_HOME", "/etc/player-config", 1);
    EXPECT_EQ(host_settings_path(), fs::path("/etc/player-config/slogmire/window.conf"));
    setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored, as XDG says
    EXPECT_EQ(host_settings_path(), fs::path("/home/player/.config/slogmire/window.conf"));
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(host_settings_path(), fs::path("/home/player/.config/slogmire/window.conf"));
    unsetenv("HOME");
    EXPECT_TRUE(host_settings_path().empty());
    if (!home.empty()) setenv("HOME", home.c_str(), 1);
    if (!xdg.empty()) setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
}

TEST(HostSettings, ReadWhatIsWrittenAndReportEachBadLineByPlace) {
    HostSettings s;
    s.volume = 40, s.fullscreen = true, s.width = 1024, s.height = 576;
    HostSettingsFile back = parse_host_settings(format_host_settings(s), "w.conf");
    EXPECT_TRUE(back.errors.empty());
    EXPECT_EQ(back.settings, s);

    HostSettingsFile f = parse_host_settings(
        "# by hand\n"
        "volume = 150\n"
        "  fullscreen=yes  \r\n"
        "width = 800\n"
        "height = 12\n"
        "colour = blue\n"
        "just words\n"
        "fullscreen = maybe\n"
        "volume=70\n",
        "w.conf");
    const std::vector<std::string> expected = {
        "w.conf:2: volume must be a whole number from 0 to 100, not '150'",
        "w.conf:5: height must be a whole number of pixels from 320 to 16384, not '12'",
        "w.conf:6: unknown setting 'colour' (volume, fullscreen, width, height)",
        "w.conf:7: expected KEY = VALUE, not 'just words'",
        "w.conf:8: fullscreen must be yes or no, not 'maybe'",
    };
    EXPECT_EQ(f.errors, expected);
    // The good lines count, a bad one leaves the default (or what came before it).
    EXPECT_EQ(f.settings.volume, 70);
    EXPECT_TRUE(f.settings.fullscreen);
    EXPECT_EQ(f.settings.width, 800);
    EXPECT_EQ(f.settings.height, 720);
}

TEST(HostSettings, TheVolumeStepsByTenAndStaysInRange) {
    struct Case {
        int from;
        bool up;
        int to;
    } cases[] = {{100, false, 90}, {100, true, 100}, {0, false, 0},   {0, true, 10},
                 {55, true, 60},   {55, false, 50},  {50, false, 40}, {5, false, 0}};
    // A volume off the tens goes to the nearest ten in that direction, not ten further: 55 goes up
    // to 60 and down to 50.
    for (const Case& c : cases)
        EXPECT_EQ(step_volume(c.from, c.up), c.to) << c.from << (c.up ? " up" : " down");
}

TEST(HostSettings, AFileThatHadBadLinesIsKeptBesideTheNewOne) {
    // The process id keeps runs at the same time apart; the removal clears what an earlier process
    // with the same id may have left.
    fs::path dir = fs::temp_directory_path() / ("slog-host-settings-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::path file = dir / "slogmire" / "window.conf";
    EXPECT_EQ(read_host_settings(file).settings, HostSettings{}) << "absent: the defaults";
    EXPECT_TRUE(read_host_settings(file).errors.empty());

    HostSettings s;
    s.volume = 30;
    // An empty string means success. The last argument says whether the file being replaced had
    // bad lines; when true, the old text is kept under ".bad".
    ASSERT_EQ(write_host_settings(file, s, false), "");  // its folder is made
    EXPECT_EQ(read_host_settings(file).settings, s);
    { std::ofstream(file) << "volume = loud\n"; }
    // The stream above is a temporary that closes at the end of its statement, so the text is on
    // file before this read.
    HostSettingsFile bad = read_host_settings(file);
    ASSERT_EQ(bad.errors.size(), 1u);
    EXPECT_NE(bad.errors[0].find(file.string() + ":1: "), std::string::npos) << bad.errors[0];
    ASSERT_EQ(write_host_settings(file, s, true), "");
    EXPECT_EQ(slurp(file.string() + ".bad"), "volume = loud\n");
    EXPECT_EQ(read_host_settings(file).settings, s);
    EXPECT_FALSE(fs::exists(file.string() + ".new"));

    // A folder where the file should be: an error naming it, and nothing removed.
    fs::remove(file);
    // The inner folder makes the directory non-empty, so a plain remove cannot clear it away, and
    // it shows afterwards whether anything was deleted.
    fs::create_directories(file / "inside");
    std::string err = write_host_settings(file, s, false);
    EXPECT_NE(err.find(file.string()), std::string::npos) << err;
    EXPECT_TRUE(fs::exists(file / "inside"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace slog
