#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/demo.h"
#include "host/game_classes.h"
#include "host/options.h"
#include "host/settings.h"
#include "host/tools.h"
#include "platform/engine/platform_classes.h"

namespace slog {
namespace {

const std::filesystem::path kHere = std::filesystem::path(__FILE__).parent_path();

ClassRegistry demo_classes() {
    ClassRegistry reg;
    register_platform_classes(reg);
    register_demo_classes(reg);
    return reg;
}

TEST(Check, ListsEveryProblemOfTheBuildOrder) {
    ClassRegistry reg = demo_classes();
    std::ostringstream out;
    EXPECT_EQ(run_check(reg, kHere / "broken", out), 1);
    std::string s = out.str();
    EXPECT_NE(s.find("Bad.json: object 'X'"), std::string::npos) << s;
    EXPECT_NE(s.find("NoSuchClass"), std::string::npos) << s;
    EXPECT_NE(s.find("Bad.json: object 'Y'"), std::string::npos) << s;
    EXPECT_NE(s.find("Missing.json: missing (build index 2)"), std::string::npos) << s;
    EXPECT_EQ(s.find("Good.json"), std::string::npos) << s;

    out.str("");
    EXPECT_EQ(run_check(reg, kHere / "no-such-folder", out), 1);
    EXPECT_NE(out.str().find("build_order.txt: cannot be read"), std::string::npos);
}

TEST(Check, TheDemoScenesPassAndSceneInfoShowsWhereFieldsPoint) {
    ClassRegistry reg = demo_classes();
    auto demo = std::filesystem::path(SLOG_ASSETS) / "demo" / "scenes";
    std::ostringstream out;
    EXPECT_EQ(run_check(reg, demo, out), 0) << out.str();
    out.str("");
    ASSERT_EQ(run_scene_info(reg, demo, "DemoField", out), 0) << out.str();
    std::string s = out.str();
    EXPECT_NE(s.find("Truck  tag Player  active true  components RigidBody VehicleController"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("Canvas/GoalPanel  tag Untagged  active false"), std::string::npos);
    EXPECT_NE(s.find("DemoCounter.goalPanel = DemoField:Canvas/GoalPanel"), std::string::npos);
    EXPECT_NE(s.find("Button.onClick = [DemoField:Controller DemoCounter.Add]"), std::string::npos);
    EXPECT_EQ(run_scene_info(reg, demo, "Nowhere", out), 2);
}

// The game's own scenes: every value in range, every clip they name a sound file.
TEST(Check, TheGameScenesPassWithEveryClipTheyName) {
    std::ostringstream out;
    EXPECT_EQ(run_check(all_classes(), std::filesystem::path(SLOG_ASSETS) / "scenes", out), 0)
        << out.str();
}

TEST(Check, ReportsMissingAndUnreadableSoundClipsWithTheirPaths) {
    ClassRegistry reg = demo_classes();
    auto root =
        std::filesystem::temp_directory_path() / ("slog-check-clips-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "sounds" / "folder.wav");
    std::ofstream(root / "sounds" / "here.wav") << std::string("RIFF\x24\0\0\0WAVEfmt ", 16);
    std::ofstream(root / "sounds" / "junk.wav") << "not a sound at all";
    std::ofstream(root / "sounds" / "short.ogg") << "Ogg";
    std::ofstream(root / "sounds" / "late.ogg") << "OggS and the rest of a stream";
    std::ofstream(root / "scenes" / "build_order.txt") << "S\n";
    std::string sources;
    for (const char* clip : {"here", "gone", "junk", "short", "folder", "late", "gone"})
        sources += std::string(sources.empty() ? "" : ", ") + R"({"type": "AudioSource",
            "fields": {"clip": ")" +
                   clip + "\"}}";
    std::ofstream(root / "scenes" / "S.json")
        << R"({"name": "S", "objects": [{"name": "Speaker", "components": [)" << sources << "]}]}";
    std::ostringstream out;
    EXPECT_EQ(run_check(reg, root / "scenes", out), 1);
    std::string s = out.str(), dir = (root / "sounds").string();
    for (std::string want :
         {"S.json: object 'Speaker': field AudioSource.clip: sound clip 'gone' is missing: no " +
              dir + "/gone.wav or " + dir + "/gone.ogg\n",
          "sound clip 'junk' cannot be read: " + dir + "/junk.wav: not a sound file\n",
          "sound clip 'short' cannot be read: " + dir + "/short.ogg: too short for a sound file\n",
          "sound clip 'folder' cannot be read: " + dir +
              "/folder.wav: cannot be opened as a file\n",
          std::string("check: 4 problems in ")})
        EXPECT_NE(s.find(want), std::string::npos) << want << "\n" << s;
    EXPECT_EQ(s.find("'here'"), std::string::npos) << s;
    EXPECT_EQ(s.find("'late'"), std::string::npos) << s;
    std::filesystem::remove_all(root);
}

TEST(Settings, FileOverridesDefaultsAndAMalformedOneNamesTheFile) {
    Settings s = parse_settings(R"({"package_id": "org.example.other",
                                    "links": {"privacy_page": "https://example.org/p"}})",
                                "s.json");
    EXPECT_EQ(s.package_id, "org.example.other");
    EXPECT_EQ(s.store_scheme, "market");
    EXPECT_EQ(s.link("privacy_page"), "https://example.org/p");
    EXPECT_EQ(s.link("store_details"), "market://details?id=");
    for (const char* bad :
         {"{\"links\": ", "[1]", R"({"links": {"a": 3}})", R"({"package_id": ""})",
          R"({"package_id": 1e400})", R"({"links": {"a": -1e999}})"}) {
        SCOPED_TRACE(bad);
        try {
            parse_settings(bad, "s.json");
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("s.json: ", 0), 0u) << e.what();
        }
    }
    // The shipped file holds the defaults.
    Settings shipped = read_settings_file(std::filesystem::path(SLOG_ASSETS) / "settings.json");
    EXPECT_EQ(shipped.links, default_settings().links);
    EXPECT_EQ(shipped.package_id, default_settings().package_id);
}

TEST(CommandLine, ChoosesTheModeAndRejectsWhatItDoesNotKnow) {
    using M = HostOptions::Mode;
    EXPECT_EQ(parse_command_line({}).mode, M::Window);
    EXPECT_EQ(parse_command_line({"--script", "t.txt"}).mode, M::Headless);
    EXPECT_EQ(parse_command_line({"--window", "--script", "t.txt"}).mode, M::Window);
    HostOptions o = parse_command_line(
        {"--headless", "--seconds", "2.5", "--trace", "-", "--store", "s.db", "--assets", "a"});
    EXPECT_EQ(o.mode, M::Headless);
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.trace, "-");
    EXPECT_EQ(o.scenes_dir(), std::filesystem::path("a") / "scenes");
    o = parse_command_line({"scene-info", "Mode Selection"});
    EXPECT_EQ(o.mode, M::SceneInfo);
    EXPECT_EQ(o.scene, "Mode Selection");
    for (std::vector<std::string> bad : {std::vector<std::string>{"--script"},
                                         {"--seconds", "soon"},
                                         {"--fast"},
                                         {"--headless", "--window"},
                                         {"scene-info"}}) {
        EXPECT_THROW(parse_command_line(bad), std::invalid_argument);
    }
    // An empty file name is refused, not taken as "somewhere temporary".
    for (const char* flag : {"--store", "--script", "--settings", "--trace", "--assets"}) {
        try {
            parse_command_line({flag, ""});
            ADD_FAILURE() << flag << " accepted an empty name";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string(flag) + " needs a file name, not an empty one");
        }
    }
}

TEST(Check, ANameBeyondTheFileSystemLimitIsAProblemNotACrash) {
    ClassRegistry reg = demo_classes();
    auto dir = std::filesystem::temp_directory_path() /
               ("slog-check-long-name-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string long_name(300, 'n');
    std::ofstream(dir / "build_order.txt") << long_name << "\n";
    std::ostringstream out;
    EXPECT_EQ(run_check(reg, dir, out), 1);
    EXPECT_NE(out.str().find(long_name + ".json: cannot be read (build index 0): "),
              std::string::npos)
        << out.str();
    out.str("");
    EXPECT_EQ(run_scene_info(reg, dir, long_name, out), 2);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace slog
