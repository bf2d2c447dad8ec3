// Scripts played in the window: `press` is a real click that must land on the button,
// `drive` goes through the keyboard (and so through the on-screen gas pedal), `screenshot`
// writes the frame, `expect layout` finds a button half under a panel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "host/options.h"
#include "host/window/window.h"
#include "window/test_support.h"

namespace slog {
namespace {

namespace fs = std::filesystem;

const char* kScene = R"({"name": "Main", "objects": [
 {"name": "Flag"},
 {"name": "Marker", "position": [0, 0, 12]},
 {"name": "Truck", "tag": "Player",
  "visual": {"shape": "truck", "size": [2.6, 3, 6], "color": "#c0392b"},
  "components": [{"type": "RigidBody", "fields": {}}, {"type": "VehicleController", "fields": {}}]},
 {"name": "Cam", "position": [0, 6, -14], "rotation": [15, 0, 0],
  "components": [{"type": "Camera", "fields": {}}]},
 {"name": "Canvas", "ui": {"anchor": [0, 0, 1, 1], "rect": [0, 0, 0, 0]}, "children": [
  {"name": "Go", "ui": {"anchor": [0, 0, 0, 0], "rect": [200, 100, 200, 80], "color": "#2060c0"},
   "components": [{"type": "Button",
                   "fields": {"onClick": [{"target": "Flag", "active": false}]}}]},
  {"name": "Covered", "ui": {"anchor": [1, 0, 1, 0], "rect": [-200, 100, 200, 80],
                             "color": "#2060c0"},
   "components": [{"type": "Button",
                   "fields": {"onClick": [{"target": "Flag", "active": false}]}}]},
  {"name": "Pedal", "ui": {"anchor": [0, 1, 0, 1], "rect": [100, -100, 100, 100],
                           "image": "pedal", "control": "gas"}},
  {"name": "Edge", "ui": {"anchor": [0.5, 0, 0.5, 0], "rect": [0, 300, 100, 40],
                          "color": "#2060c0"},
   "components": [{"type": "Button", "fields": {}}]},
  {"name": "Cover",
   "ui": {"anchor": [0.5, 0, 1, 1], "rect": [0, 0, 0, 0], "color": "#000000c0"}}]}]})";

class WindowScript : public ::testing::Test {
  protected:
    void SetUp() override {
        gfx::Window probe;
        gfx::WindowOptions o;
        o.width = 64, o.height = 64, o.hidden = true, o.msaa = 0;
        std::string err;
        if (!probe.open(o, &err)) GTEST_SKIP() << "no offscreen window: " << err;
        probe.close();
        dir_ = fs::temp_directory_path() /
               ("slog-window-script-" + std::to_string(::getpid()) + "-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "scenes");
        std::ofstream(dir_ / "scenes" / "build_order.txt") << "Main\n";
        std::ofstream(dir_ / "scenes" / "Main.json") << kScene;
        // The game's own font, as in the build's assets.
        fs::create_directories(dir_ / "fonts");
        for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
            fs::create_symlink(gfx::test::fonts_dir() / face, dir_ / "fonts" / face);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Plays `script` in the window; returns the exit code, the error output in `err`.
    int play(const std::string& script, std::string* err) {
        std::ofstream(dir_ / "script.txt") << script;
        HostOptions o;
        o.mode = HostOptions::Mode::Window;
        o.assets = dir_;
        o.script = dir_ / "script.txt";
        o.store = dir_ / "store.db";
        ::testing::internal::CaptureStderr();
        int code = run_window(o);
        *err = ::testing::internal::GetCapturedStderr();
        return code;
    }

    fs::path dir_;
};

TEST_F(WindowScript, PressClicksTheButtonThroughTheInputPath) {
    std::string err;
    EXPECT_EQ(play("press Canvas/Go\nexpect active Flag false\n", &err), 0) << err;
}

TEST_F(WindowScript, PressFailsWhenTheClickWouldHitSomethingElse) {
    std::string err;
    EXPECT_EQ(play("press Canvas/Covered\n", &err), 2);
    EXPECT_NE(err.find("script.txt:1:"), std::string::npos) << err;
    EXPECT_NE(err.find("Main:Canvas/Cover"), std::string::npos) << err;
    // The headless checks still come first.
    EXPECT_EQ(play("press Flag\n", &err), 2);
    EXPECT_NE(err.find("has no Button"), std::string::npos) << err;
}

TEST_F(WindowScript, DriveHoldsTheArrowKeysAndScreenshotWritesTheFrame) {
    std::string err;
    std::string shot = (dir_ / "shot.png").string();
    EXPECT_EQ(
        play("expect near tag:Player Marker 13\ndrive 1 0 2\nexpect near tag:Player Marker 2\n"
             "screenshot " +
                 shot + "\n",
             &err),
        0)
        << err;
    std::ifstream png(shot, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_GT(fs::file_size(shot), 1000u);
}

TEST_F(WindowScript, ExpectLayoutNamesACoveredButtonAndKeysNeedTheWindow) {
    std::string err;
    EXPECT_EQ(play("expect layout\n", &err), 1);
    EXPECT_NE(err.find("Main:Canvas/Edge"), std::string::npos) << err;
    EXPECT_NE(err.find("covered by Main:Canvas/Cover"), std::string::npos) << err;
    EXPECT_EQ(play("key down NoSuchKey\n", &err), 2);
    EXPECT_NE(err.find("unknown key 'NoSuchKey'"), std::string::npos) << err;
    EXPECT_EQ(play("window size 320 200\nscreenshot " + (dir_ / "s.png").string() + "\n", &err), 0)
        << err;
}

// A touch is a finger through SDL's queue: held on a control it drives, lifted from a button it
// presses it, several at once. Wrong fingers and targets are the script's fault.
TEST_F(WindowScript, FingersHoldControlsAndTapButtons) {
    std::string err;
    EXPECT_EQ(play("touch down 3 Canvas/Pedal\ntouch down 7 Canvas/Go\ntouch up 7\n"
                   "expect active Flag false\nwait 2\nexpect near tag:Player Marker 2\n"
                   "touch up 3\n",
                   &err),
              0)
        << err;
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"touch down 1 Flag\n", "the touch target Main:Flag is not on screen"},
        {"touch up 4\n", "finger 4 is not down"},
        {"touch down 2 Canvas/Go\ntouch down 2 Canvas/Pedal\n", "finger 2 is down already"},
        {"touch down 2 Nowhere\n", "no object 'Nowhere'"},
        {"touch down 2 ad:AdClose\n", "the touch target ad:AdClose is not on screen"},
        // The touch autopilot's own fingers are 8 to 10; it needs a route to follow.
        {"touch down 9 Canvas/Pedal\nautopilot 5 touch\n", "and finger 9 is down"},
        {"autopilot 5 touch\n", "the active scene has no active Route"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(play(c.script, &err), 2) << c.script;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// While a driving control shows the arrows drive: nothing holds the keys' focus.
TEST_F(WindowScript, ExpectFocusSaysWhatHoldsTheFocus) {
    std::string err;
    EXPECT_EQ(play("expect focus Canvas/Go\n", &err), 1);
    EXPECT_NE(err.find("found no focus"), std::string::npos) << err;
}

int png_width(const fs::path& file) {
    std::ifstream png(file, std::ios::binary);
    unsigned char b[24] = {};
    png.read(reinterpret_cast<char*>(b), 24);
    return (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
}

// The window's own settings: a person's run opens the window as they were left and keeps them;
// a script starts from the defaults whatever the file says, and writes nothing.
TEST_F(WindowScript, APersonsRunKeepsTheWindowsSettingsAScriptIgnoresThem) {
    fs::path config = dir_ / "config";
    fs::create_directories(config / "slogmire");
    const std::string text = "# mine\nvolume = 40\nfullscreen = no\nwidth = 800\nheight = 450\n";
    std::ofstream(config / "slogmire" / "window.conf") << text;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    std::string was = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    std::string err;
    std::string shot = (dir_ / "default.png").string();
    EXPECT_EQ(play("screenshot " + shot + "\n", &err), 0) << err;
    EXPECT_EQ(png_width(shot), 1280);

    HostOptions o;
    o.mode = HostOptions::Mode::Window;
    o.assets = dir_;
    o.store = dir_ / "store.db";
    o.seconds = 0.3;
    EXPECT_EQ(run_window(o), 0);
    // Opened at 800x450: had the window been another size, it would have kept that one.
    std::ifstream in(config / "slogmire" / "window.conf");
    std::string after((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(after, text);

    if (was.empty())
        unsetenv("XDG_CONFIG_HOME");
    else
        setenv("XDG_CONFIG_HOME", was.c_str(), 1);
}

// Bright pixels of a screenshot: the white text on a black screen.
int ink(const fs::path& png) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(png.string().c_str(), &w, &h, &n, 1);
    if (!px) return -1;
    int count = 0;
    for (int i = 0; i < w * h; ++i) count += px[i] > 128;
    stbi_image_free(px);
    return count;
}

TEST_F(WindowScript, ABrokenFontFallsBackToASystemFontWithOneLine) {
    std::ofstream(dir_ / "scenes" / "Main.json") << R"({"name": "Main", "objects": [
 {"name": "Cam", "position": [0, 6, -14], "components": [{"type": "Camera", "fields": {}}]},
 {"name": "Canvas", "ui": {"anchor": [0, 0, 1, 1], "rect": [0, 0, 0, 0]}, "children": [
  {"name": "Back", "ui": {"anchor": [0, 0, 1, 1], "rect": [0, 0, 0, 0], "color": "#000000"}},
  {"name": "Title", "ui": {"anchor": [0, 0, 1, 1], "rect": [0, 0, 0, 0], "text_size": 80,
                           "text_color": "#ffffff", "align": "center"},
   "components": [{"type": "UIText", "fields": {"text": "MUD 42"}}]}]}]})";
    std::string err;
    ASSERT_EQ(play("screenshot " + (dir_ / "good.png").string() + "\n", &err), 0) << err;
    EXPECT_EQ(err.find("font"), std::string::npos) << err;
    int good = ink(dir_ / "good.png");
    EXPECT_GT(good, 2000);

    // A truncated copy of the game's font, as a broken download or a full disk leaves it.
    fs::path font = dir_ / "fonts" / "DejaVuSans.ttf";
    std::vector<unsigned char> bytes = gfx::test::read_bytes(fs::read_symlink(font));
    bytes.resize(20000);
    fs::remove(font);
    gfx::test::write_bytes(font, bytes);
    ASSERT_EQ(play("screenshot " + (dir_ / "broken.png").string() + "\n", &err), 0) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("slogmire: cannot use font " + font.string() + ": ", 0), 0u) << err;
    EXPECT_NE(err.find("; drawing text with /"), std::string::npos) << err;
    EXPECT_NEAR(ink(dir_ / "broken.png"), good, good * 0.15);
}

}  // namespace
}  // namespace slog
