/*
 * Exercises the code around the game itself: the scene checker, the scene listing, the settings
 * reader, the command line parser and the reader for input files. The checker and the listing take
 * a class registry, a scenes folder and two streams, and the tests judge them by exit code and by
 * the text on each stream. The parsers and readers report bad input by throwing, so those tests
 * look at the exception's type and message. Inputs come from fixtures beside this source, from the
 * shipped assets or from temporary folders that a test builds and removes itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "host/demo.h"
#include "host/game_classes.h"
#include "host/options.h"
#include "host/settings.h"
#include "host/tools.h"
#include "platform/engine/platform_classes.h"

namespace slog {
namespace {

// The folder of this source as the compiler was given it, with the broken scenes and settings
// fixtures inside. Where __FILE__ is a relative path, they are found only from the directory the
// compiler ran in.
const std::filesystem::path kHere = std::filesystem::path(__FILE__).parent_path();

ClassRegistry demo_classes() {
    ClassRegistry reg;
    register_platform_classes(reg);
    register_demo_classes(reg);
    return reg;
}

// The scan goes on after a problem, so faults in two objects of one file and a missing later scene
// turn up in the same run, with exit code 1.
TEST(Check, ListsEveryProblemOfTheBuildOrderOnStandardError) {
    ClassRegistry reg = demo_classes();
    std::ostringstream out, err;
    EXPECT_EQ(run_check(reg, kHere / "broken", out, err), 1);
    EXPECT_EQ(out.str(), "");
    std::string s = err.str();
    EXPECT_NE(s.find("Bad.json: object 'X'"), std::string::npos) << s;
    EXPECT_NE(s.find("NoSuchClass"), std::string::npos) << s;
    EXPECT_NE(s.find("Bad.json: object 'Y'"), std::string::npos) << s;
    EXPECT_NE(s.find("Missing.json: missing (build index 2)"), std::string::npos) << s;
    EXPECT_EQ(s.find("Good.json"), std::string::npos) << s;

    // Emptied so that the search below cannot match text from the first run.
    err.str("");
    EXPECT_EQ(run_check(reg, kHere / "no-such-folder", out, err), 1);
    EXPECT_NE(err.str().find("build_order.txt: cannot be read"), std::string::npos);
}

TEST(Check, TheDemoScenesPassAndSceneInfoShowsWhereFieldsPoint) {
    ClassRegistry reg = demo_classes();
    auto demo = std::filesystem::path(SLOG_ASSETS) / "demo" / "scenes";
    std::ostringstream out, err;
    EXPECT_EQ(run_check(reg, demo, out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    out.str("");
    // Asserted because the searches below read this output. An object's line gives its path, tag,
    // active flag and components; a field that points to an object is printed as scene, colon,
    // path.
    ASSERT_EQ(run_scene_info(reg, demo, "DemoField", out, err), 0) << err.str();
    std::string s = out.str();
    EXPECT_NE(s.find("Truck  tag Player  active true  components RigidBody VehicleController"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("Canvas/GoalPanel  tag Untagged  active false"), std::string::npos);
    EXPECT_NE(s.find("DemoCounter.goalPanel = DemoField:Canvas/GoalPanel"), std::string::npos);
    EXPECT_NE(s.find("Button.onClick = [DemoField:Controller DemoCounter.Add]"), std::string::npos);
    // Emptied again, so the check below proves that an unknown scene prints nothing here. Its exit
    // code is 2, unlike the 1 that run_check returns for bad data.
    out.str("");
    EXPECT_EQ(run_scene_info(reg, demo, "Nowhere", out, err), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("no scene 'Nowhere'"), std::string::npos) << err.str();
}

// The game's own scenes: every value in range, every clip they name a sound file.
TEST(Check, TheGameScenesPassWithEveryClipTheyName) {
    std::ostringstream out, err;
    EXPECT_EQ(run_check(all_classes(), std::filesystem::path(SLOG_ASSETS) / "scenes", out, err), 0)
        << err.str();
}

// Builds a small asset tree. The check is handed the scenes folder and looks for clips in the
// sounds folder next to it, as NAME.wav or NAME.ogg.
TEST(Check, ReportsMissingAndUnreadableSoundClipsWithTheirPaths) {
    ClassRegistry reg = demo_classes();
    auto root =
        std::filesystem::temp_directory_path() / ("slog-check-clips-" + std::to_string(::getpid()));
    // The process id keeps simultaneous runs apart, but an aborted run with the same id may have
    // left files behind.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "sounds" / "folder.wav");
    // The length 16 is given because the header contains zero bytes; read as a plain C string it
    // would end after five characters. The temporary streams close at the end of their statements,
    // so the files are complete before the check reads them.
    std::ofstream(root / "sounds" / "here.wav") << std::string("RIFF\x24\0\0\0WAVEfmt ", 16);
    std::ofstream(root / "sounds" / "junk.wav") << "not a sound at all";
    std::ofstream(root / "sounds" / "short.ogg") << "Ogg";
    // Beginning with OggS is enough to pass, although no valid stream follows: a clip is judged by
    // its start, not by decoding it.
    std::ofstream(root / "sounds" / "late.ogg") << "OggS and the rest of a stream";
    std::ofstream(root / "scenes" / "build_order.txt") << "S\n";
    std::string sources;
    // The clip "gone" is used twice but counted once. Of the six different names, "here" and
    // "late" pass, which leaves the 4 problems expected below.
    for (const char* clip : {"here", "gone", "junk", "short", "folder", "late", "gone"})
        sources += std::string(sources.empty() ? "" : ", ") + R"({"type": "AudioSource",
            "fields": {"clip": ")" +
                   clip + "\"}}";
    std::ofstream(root / "scenes" / "S.json")
        << R"({"name": "S", "objects": [{"name": "Speaker", "components": [)" << sources << "]}]}";
    std::ostringstream out, err;
    EXPECT_EQ(run_check(reg, root / "scenes", out, err), 1);
    std::string s = err.str(), dir = (root / "sounds").string();
    // The loop deduces one element type from the list, so the last entry is wrapped in std::string
    // to match the others.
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
    // Links are merged key by key: replacing privacy_page leaves the other defaults in place.
    EXPECT_EQ(s.link("store_details"), "market://details?id=");
    // Covers text that breaks off, a wrong type at the top or inside, an empty name and numbers
    // beyond the double range. The parser has to turn them all into a std::runtime_error.
    for (const char* bad :
         {"{\"links\": ", "[1]", R"({"links": {"a": 3}})", R"({"package_id": ""})",
          R"({"package_id": 1e400})", R"({"links": {"a": -1e999}})"}) {
        SCOPED_TRACE(bad);
        try {
            parse_settings(bad, "s.json");
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // With position 0, rfind can match only at the start, so this tests for a prefix.
            EXPECT_EQ(std::string(e.what()).rfind("s.json: ", 0), 0u) << e.what();
        }
    }
    // The shipped file holds the defaults.
    Settings shipped = read_settings_file(std::filesystem::path(SLOG_ASSETS) / "settings.json");
    // Fails when a default is changed in the code but not in settings.json, or the other way
    // round.
    EXPECT_EQ(shipped.links, default_settings().links);
    EXPECT_EQ(shipped.package_id, default_settings().package_id);
}

TEST(CommandLine, ChoosesTheModeAndRejectsWhatItDoesNotKnow) {
    using M = HostOptions::Mode;
    EXPECT_EQ(parse_command_line({}).mode, M::Window);
    // A script without a mode runs headless; the next line shows that an explicit --window
    // overrules this.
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
    // The first entry spells out the vector type because bare braces alone give the loop nothing
    // to deduce it from.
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

TEST(CommandLine, TakesOptEqualsValueAndTheOtherModes) {
    using M = HostOptions::Mode;
    HostOptions o = parse_command_line({"--store=s.db", "--seconds=2.5", "--trace=-"});
    EXPECT_EQ(o.store, "s.db");
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.trace, "-");
    // After '=' the value is whatever follows, a leading "--" included.
    EXPECT_EQ(parse_command_line({"--store=--odd.db"}).store, "--odd.db");
    // As a separate argument the name needs the ./ in front, since a word starting with -- is
    // refused there as an option.
    EXPECT_EQ(parse_command_line({"--store", "./--odd.db"}).store, "./--odd.db");
    EXPECT_EQ(parse_command_line({"--version"}).mode, M::Version);
    EXPECT_EQ(parse_command_line({"--version", "--help"}).mode, M::Help);
    o = parse_command_line({"--reset-progress", "--yes", "--store", "s.db"});
    EXPECT_EQ(o.mode, M::ResetProgress);
    EXPECT_TRUE(o.yes);
    EXPECT_EQ(o.store, "s.db");
    EXPECT_FALSE(parse_command_line({"--reset-progress"}).yes);
}

// The manual page says what --help says: every option and environment variable of one is in
// the other, and --help explains each option the parser takes.
TEST(CommandLine, HelpAndTheManualPageNameTheSameOptionsAndVariables) {
    std::ifstream in(std::filesystem::path(SLOG_ASSETS) / ".." / "packaging" / "slogmire.6");
    std::ostringstream page;
    page << in.rdbuf();
    // A page that could not be opened would read as empty, and the comparison would then blame the
    // options.
    ASSERT_FALSE(page.str().empty());
    std::string man = page.str();
    // The manual's source writes a hyphen with a backslash before it. Each pass removes one such
    // backslash, so the loop ends when none is left.
    for (std::size_t at; (at = man.find("\\-")) != std::string::npos;) man.replace(at, 2, "-");
    const std::string help = kHelp;
    // Splits text into runs of letters, digits, hyphens and underscores and collects those that
    // keep accepts. "--store=FILE" gives "--store" and "FILE", and repeated words collapse in the
    // set.
    auto words = [](const std::string& text, auto keep) {
        std::set<std::string> found;
        std::string w;
        // The added blank closes the last word, which would otherwise be lost.
        for (char ch : text + " ") {
            if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_') {
                w += ch;
                continue;
            }
            if (keep(w)) found.insert(w);
            w.clear();
        }
        return found;
    };
    auto option = [](const std::string& w) { return w.size() > 2 && w.starts_with("--"); };
    // The required underscore sorts out placeholders in capitals, such as FILE or VALUE.
    auto variable = [](const std::string& w) {
        return w.size() > 3 &&
               std::all_of(w.begin(), w.end(),
                           [](char ch) {
                               return std::isupper(static_cast<unsigned char>(ch)) || ch == '_';
                           }) &&
               w.find('_') != std::string::npos;
    };
    EXPECT_EQ(words(help, option), words(man, option));
    EXPECT_EQ(words(help, variable), words(man, variable));
    // Maps an option to a short command line the parser accepts; --yes needs --reset-progress
    // beside it. An option newly added to the help needs an entry here, or the assertion below
    // stops the test.
    const std::map<std::string, std::vector<std::string>> uses = {
        {"--window", {"--window"}},
        {"--headless", {"--headless"}},
        {"--script", {"--script=t.txt"}},
        {"--store", {"--store=s.db"}},
        {"--settings", {"--settings=s.json"}},
        {"--trace", {"--trace=-"}},
        {"--seconds", {"--seconds=1"}},
        {"--assets", {"--assets=a"}},
        {"--reset-progress", {"--reset-progress"}},
        {"--yes", {"--reset-progress", "--yes"}},
        {"--help", {"--help"}},
        {"--version", {"--version"}},
    };
    for (const std::string& o : words(help, option)) {
        if (o == "--option") continue;  // "--option=VALUE"
        ASSERT_TRUE(uses.contains(o)) << o;
        EXPECT_NO_THROW(parse_command_line(uses.at(o))) << o;
    }
}

// A value the game cannot honour ends the run before it starts, naming option and value.
TEST(CommandLine, RefusesWhatItCannotHonour) {
    // Stands in for a folder that exists. The parser refuses a folder at once, while the tests
    // above pass names such as t.txt without creating the file.
    const std::string folder = std::filesystem::temp_directory_path().string();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--store", "--trace", "t.txt"}, "--store needs a value, not the option '--trace'"},
        {{"--script", "-h"}, "--script needs a value, not the option '-h'"},
        {{"--seconds", "9.3e12"},
         "--seconds needs a number of seconds from 0 to 1000000, not "
         "'9.3e12'"},
        {{"--seconds", "-1"}, "not '-1'"},
        {{"--seconds=inf"}, "not 'inf'"},
        {{"--seconds="}, "not ''"},
        {{"--store="}, "--store needs a file name, not an empty one"},
        {{"--script", folder}, "--script needs a file, and '" + folder + "' is a folder"},
        {{"--settings=" + folder}, "--settings needs a file, and '" + folder + "' is a folder"},
        {{"--store", folder}, "is a folder"},
        {{"--trace", folder}, "is a folder"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--yes"}, "--yes goes only with --reset-progress"},
        {{"--reset-progress", "--script", "t.txt"}, "--reset-progress goes only with"},
        {{"--reset-progress", "check"}, "--reset-progress goes only with"},
        {{"--colour=red"}, "unknown argument '--colour=red'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        try {
            parse_command_line(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Scripts and settings are read whole: a folder, a missing file or an endless device is refused
// with the file's name, never read as empty or until memory runs out.
TEST(InputFiles, AFolderAnEndlessDeviceAndAMissingFileAreRefused) {
    const auto folder = std::filesystem::temp_directory_path();
    // The 16 MiB limit has to hold while reading, because /dev/zero has no end and reports no
    // useful size beforehand.
    struct Case {
        std::filesystem::path file;
        std::string message;
    } cases[] = {
        {folder, folder.string() + ": is a folder, not a file"},
        {"/dev/zero", "/dev/zero: larger than 16 MiB"},
        {folder / "slog-no-such-file.txt", "slog-no-such-file.txt: cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            read_input_file(c.file);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_THROW(read_settings_file(c.file), std::runtime_error);
    }
    // Being a device is no ground for refusal: this one ends at once and counts as an empty input.
    EXPECT_EQ(read_input_file("/dev/null"), "");
}

TEST(Settings, AnUnknownKeyOrAnAddressTheGameWouldNotOpenIsRefusedWithItsPath) {
    // Also seeds of the settings fuzz target.
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"unknown-top-level-key.json", R"(: unknown key "packge_id")"},
        {"unknown-link.json", R"(: unknown key "links.privacy")"},
        {"unknown-ad-record.json", R"(: unknown key "ads.Production")"},
        {"unknown-ad-unit-field.json", R"(: unknown ad unit field "ads.test.appOpen")"},
        {"unknown-consent-key.json", R"(: unknown key "ads.consent.testmode")"},
        // The menu would refuse it at a press, with the player wondering why.
        {"link-not-opened.json",
         R"(: "links.store_details" must be an http, https or market address without blanks, )"
         R"(not '}arket://details?id=')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto file = kHere / "settings" / c.file;
        try {
            read_settings_file(file);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // The messages begin with their colon, so they join the path directly, and the text
            // must match from its first character.
            EXPECT_EQ(std::string(e.what()).rfind(file.string() + c.message, 0), 0u) << e.what();
        }
    }
    // The "shop" case sets nothing but the scheme. The default store_details link still begins
    // with "market:", which is then no longer accepted, so the scheme and that link have to be
    // changed together.
    for (auto [text, message] : {
             std::pair{R"({"links": {"privacy_page": "https://example.org/a b"}})",
                       R"("links.privacy_page" must be an http, https or market address)"},
             {R"({"links": {"maker_page": "ftp://example.org/games"}})", R"("links.maker_page")"},
             {R"({"store_scheme": "shop"})", R"("links.store_details" must be an http, https or )"
                                             R"(shop address)"},
             {R"({"store_scheme": "Market"})", R"("store_scheme" must be a scheme in lower case)"},
             {R"({"package_id": "org.example slogmire"})", R"("package_id" must be one word)"},
         }) {
        SCOPED_TRACE(text);
        try {
            parse_settings(text, "s.json");
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    // Every shipped settings file names only keys the game knows.
    for (auto& e : std::filesystem::directory_iterator(SLOG_ASSETS)) {
        if (e.path().filename().string().starts_with("settings")) {
            EXPECT_NO_THROW(read_settings_file(e.path())) << e.path();
        }
    }
}

TEST(Check, ANameBeyondTheFileSystemLimitIsAProblemNotACrash) {
    ClassRegistry reg = demo_classes();
    auto dir = std::filesystem::temp_directory_path() /
               ("slog-check-long-name-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // With .json added, 300 characters exceed the 255 bytes that common file systems allow for a
    // name. Opening then fails for a reason other than absence, hence "cannot be read" and not
    // "missing" in the message.
    std::string long_name(300, 'n');
    std::ofstream(dir / "build_order.txt") << long_name << "\n";
    std::ostringstream out, err;
    EXPECT_EQ(run_check(reg, dir, out, err), 1);
    EXPECT_NE(err.str().find(long_name + ".json: cannot be read (build index 0): "),
              std::string::npos)
        << err.str();
    // The listing treats the same name like an unknown scene and returns 2.
    EXPECT_EQ(run_scene_info(reg, dir, long_name, out, err), 2);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace slog
