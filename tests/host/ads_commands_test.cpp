// The `sdk` and `consent` script commands and the settings file's `ads` section.
#include <gtest/gtest.h>

#include "host/script.h"
#include "host/settings.h"

namespace slog {
namespace {

TEST(AdsScript, CommandsParseAndWrongOnesNameTheProblem) {
    // The quotes in the first line keep "Timed out" in one word with its adapter; without them the
    // blank would split it.
    Script s = parse_script(
        "sdk adapters a.Kit=ready \"b.Other=notready:Timed out\"\n"
        "sdk adapters\n"
        "sdk fill interstitial fail 1.5\n"
        "sdk fill unit-7 ok\n"
        "sdk close\n"
        "sdk banner-open unit-3\n"
        "consent status not-required\n"
        "consent form available\n"
        "consent fail show\n"
        "consent accept\n");
    ASSERT_EQ(s.commands.size(), 10u);
    EXPECT_EQ(s.commands[0].words,
              (std::vector<std::string>{"a.Kit=ready", "b.Other=notready:Timed out"}));
    // Without arguments the command is still valid and carries an empty list.
    EXPECT_TRUE(s.commands[1].words.empty());
    EXPECT_EQ(s.commands[2].name, "interstitial");
    EXPECT_FALSE(s.commands[2].on);
    EXPECT_EQ(s.commands[2].seconds, 1.5);
    // This line gives no seconds, so the default of 0.5 applies; the interstitial line above gave
    // 1.5.
    EXPECT_EQ(s.commands[3].seconds, 0.5);
    EXPECT_EQ(s.commands[5].name, "unit-3");
    EXPECT_EQ(s.commands[6].name, "not-required");
    EXPECT_EQ(s.commands[8].name, "show");

    // Each bad line is parsed as a script of its own, and the message need only contain the given
    // words.
    struct Case {
        const char* line;
        const char* says;
    } bad[] = {
        {"sdk open", "sdk command must be"},
        {"sdk adapters x", "NAME=ready|notready"},
        {"sdk adapters x=maybe", "adapter state must be ready|notready"},
        {"sdk fill banner sometimes", "fill must be fail|ok"},
        {"sdk fill banner ok -1", "seconds must not be negative"},
        {"sdk banner-open", "missing ad unit"},
        {"sdk close now", "unexpected 'now'"},
        {"consent status maybe", "consent status must be"},
        {"consent fail everything", "consent call must be"},
    };
    for (auto& c : bad) {
        try {
            parse_script(c.line);
            // Reached only when the parser accepted the bad line; the line is printed so the
            // failing row can be found.
            ADD_FAILURE() << c.line;
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.line << ": " << e.what();
        }
    }
}

TEST(AdsSettings, DefaultsOverridesAndErrorsNamingTheKey) {
    Settings d = default_settings();
    EXPECT_EQ(d.ad("production.Intersitial"), "production-interstitial");
    EXPECT_EQ(d.ad("test.appOpenAdOrientation"), "landscape-left");
    EXPECT_EQ(d.ad("DisableDebugLogs"), "true");
    // Switches are held as the texts "true" and "false", so ad() returns a string for them as for
    // the other values.
    EXPECT_EQ(d.ad("EnableTestModeAds"), "false");

    // Nested JSON keys are read back as dotted paths, and the JSON value true comes back as the
    // text "true". Overriding one unit under test leaves its neighbours at their defaults.
    Settings s = parse_settings(
        R"({"ads": {"EnableTestModeAds": true, "test": {"Intersitial": "t-int"},
            "consent": {"test_mode": true, "test_device": "0123456789abcdef0123456789ABCDEF"}}})",
        "s.json");
    EXPECT_EQ(s.ad("EnableTestModeAds"), "true");
    EXPECT_EQ(s.ad("test.Intersitial"), "t-int");
    EXPECT_EQ(s.ad("test.RewardedInt"), "test-rewarded-interstitial");  // the rest stays
    // The mixed upper and lower case of the device id must come back unchanged.
    EXPECT_EQ(s.ad("consent.test_device"), "0123456789abcdef0123456789ABCDEF");

    // The two device ids fail for different reasons: "12345" is too short, while the other has 32
    // characters but ends in G, which is no hexadecimal digit. The production key fails because
    // the known field is spelled Intersitial.
    struct Case {
        const char* json;
        const char* says;
    } bad[] = {
        {R"({"ads": []})", "\"ads\" must be an object"},
        {R"({"ads": {"Bogus": 1}})", "unknown key \"ads.Bogus\""},
        {R"({"ads": {"EnableTestModeAds": "yes"}})", "\"ads.EnableTestModeAds\" must be true"},
        {R"({"ads": {"production": {"Interstitial": "x"}}})",
         "unknown ad unit field \"ads.production.Interstitial\""},
        {R"({"ads": {"test": {"appOpenId": 5}}})", "\"ads.test.appOpenId\" must be a string"},
        {R"({"ads": {"test": {"appOpenId": "a b"}}})", "must not contain blanks"},
        {R"({"ads": {"test": {"appOpenAdOrientation": "sideways"}}})",
         "\"ads.test.appOpenAdOrientation\" must be portrait"},
        {R"({"ads": {"consent": {"test_device": "12345"}}})",
         "\"ads.consent.test_device\" must be 32 hexadecimal characters"},
        {R"({"ads": {"consent": {"test_device": "0123456789abcdef0123456789ABCDEG"}}})",
         "32 hexadecimal"},
        {R"({"ads": {"PrimaryAdapterMarker": ""}})", "must not be empty"},
    };
    for (auto& c : bad) {
        try {
            parse_settings(c.json, "s.json");
            ADD_FAILURE() << c.json;
        } catch (const std::runtime_error& e) {
            std::string what = e.what();
            // Searching backwards from position 0 can match only at the start, so this demands
            // that the message opens with the file's name.
            EXPECT_EQ(what.rfind("s.json: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << c.json << ": " << what;
        }
    }
}

}  // namespace
}  // namespace slog
