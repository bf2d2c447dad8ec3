// The loader's fast path through JSON against the general parser: the same documents from the
// same texts, the same errors from broken ones.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "fixture.h"
#include "platform/engine/scene_file.h"

namespace slog::test {
namespace {

struct Read {
    Value doc;
    std::string error;
};

Read read(const std::string& text, bool full) {
    Read r;
    try {
        r.doc = full ? parse_json_in_full(text, "t.json") : parse_json(text, "t.json");
    } catch (const SceneError& e) {
        r.error = e.what();
    }
    return r;
}

void same_both_ways(const std::string& text) {
    Read fast = read(text, false), full = read(text, true);
    EXPECT_EQ(fast.error, full.error) << text;
    EXPECT_TRUE(identical(fast.doc, full.doc)) << text;
}

TEST(Json, TheFastPathReadsWhatTheGeneralParserReads) {
    const char* cases[] = {
        // Numbers: whole ones pass through a 64-bit integer ("-0" is 0), the others round once.
        "[0, -0, 0.0, -0.0, 1, -1, 10, 0.1, 0.5, 1.25, -3.75, 1e2, 1E-2, 2.5e+3, 1e22, 1e23]",
        "[123456789012345, 1234567890123456, 9007199254740993, 18446744073709551615,"
        " 18446744073709551616, -9223372036854775808, -9223372036854775809]",
        "[0.30000000000000004, 2.2250738585072014e-308, 4.9e-324, 1e-400, 1.7976931348623157e308,"
        " 0.000001, 123.456e-5, 100000000000000000000000.0, 1.000000000000000000001]",
        "[1e400]",
        "[-1e400]",
        "[01]",
        "[1.]",
        "[.5]",
        "[+1]",
        "[1e]",
        "[-]",
        "[1e+]",
        "[NaN]",
        "[Infinity]",
        "[0x10]",
        // Strings: escapes and anything beyond ASCII take the general path.
        R"(["a", "", "with space", "tab\tescaped", "quote \" in", "\u00e9", "\ud83d\ude00"])",
        "[\"\xc3\xa9\"]",
        "[\"\xc3\"]",
        "[\"\x01\"]",
        R"(["\ud83d"])",
        R"(["\x"])",
        // Objects: the last of two equal keys counts; order of members does not matter.
        R"({"b": 1, "a": 2, "b": 3})",
        R"({"a": {"b": {"c": [true, false, null]}}})",
        " \t\r\n{ \"a\" :\n[ 1 , 2 ] }\n ",
        "{}",
        "[]",
        "[[]]",
        "{\"a\": {}}",
        // Broken: each is an error, worded by the general parser.
        "",
        " ",
        "{",
        "[1, 2",
        "[1 2]",
        "{\"a\" 1}",
        "{\"a\": 1,}",
        "[1,]",
        "{a: 1}",
        "[tru]",
        "[nul]",
        "[falsey]",
        "{} {}",
        "\"unterminated",
        "\xef\xbb\xbf{}",
        "\xef{}",
        R"({"name": "A", "objects": [{"name": "P"}]],})",
    };
    for (const char* c : cases) same_both_ways(c);
    // Nesting: 64 levels are read, the 65th is refused.
    for (int depth : {63, 64, 65})
        same_both_ways(std::string(depth, '[') + std::string(depth, ']'));
    same_both_ways("{\"a\": " + std::string(63, '[') + std::string(63, ']') + "}");
    same_both_ways("{\"a\": " + std::string(64, '[') + std::string(64, ']') + "}");
}

// The reader gathers a number's digits as it scans them and rounds the short forms itself:
// each must be bit for bit the general parser's double, at every edge of the short forms.
TEST(Json, NumbersAtTheEdgesOfTheShortFormsReadAsTheGeneralParserReads) {
    const std::string zeros(1500, '0');
    const std::string cases[] = {
        // 15 and 16 significant digits, leading and trailing zeros around them
        "[999999999999999, 9999999999999999, 0.999999999999999, 0.9999999999999999]",
        "[000.5, 0.000000000000000000001, 0.0000000000000000000001, 100000000000000.0]",
        "[1234567890.12345, 1234567890.123456, 0.00012345678901234, 1.0000000000000000]",
        "[-0.0e5, -0e0, 0e400, 0e-400, -0.000, 0.0e-5]",
        // powers of ten at 22 and past it, from the exponent, the point or both
        "[1e22, 1e-22, 1e23, 1e-23, 999999999999999e22, 999999999999999e-22, 12.5e21, 12.5e-21]",
        "[1.5e-22, 0.1e-21, 0.1e23, 10e22, 123456789012345e-37, 5e-324, 2.4703282292062328e-324]",
        // long exponents, and exponents that a long fraction brings back within range
        "[1e0000000000000000000001, 1e-0000000000000000000022, 1e+0022, 1E+00000000000000000]",
        "[0." + zeros + "1e1510, 1" + zeros + "e-1500, 0." + zeros + "1e99999]",
        "[1e1001, 1e-1001, 1e10001, 1e-99999, 1e2147483648]",
        // halfway cases and their neighbours past the short forms
        "[9007199254740993, 9007199254740992.5, 0.1000000000000000055511151231257827,"
        " 2.2250738585072011e-308, 8.98846567431158e307, 1.7976931348623158e308]",
    };
    for (const auto& c : cases) same_both_ways(c);
    // Short decimals of every form a scene writes: sign, digits before and after the point,
    // an exponent or none.
    std::ostringstream many;
    many << '[';
    uint32_t x = 12345;
    for (int i = 0; i < 4000; ++i) {
        x = x * 1664525u + 1013904223u;
        if (i) many << ", ";
        if (x >> 31) many << '-';
        many << (x >> 8) % 100000;
        if (x >> 28 & 1) many << '.' << std::string((x >> 4) % 4, '0') << (x >> 12) % 10000 + 1;
        if ((x & 7) == 0) many << 'e' << static_cast<int>((x >> 16) % 60) - 30;
    }
    many << ']';
    same_both_ways(many.str());
}

// Whitespace and strings are passed over many bytes at a time: a run or a string of every
// length, ended by each kind of byte, also as the last bytes of the text.
TEST(Json, RunsOfWhitespaceAndStringsOfEveryLength) {
    for (std::size_t n = 0; n <= 40; ++n) {
        std::string run;
        for (std::size_t i = 0; i < n; ++i) run += " \n \t  \r "[i % 8];
        std::string word(n, 'a');
        for (std::size_t i = 0; i < n; ++i) word[i] = static_cast<char>(' ' + 1 + i * 7 % 94);
        for (std::size_t i = 0; i < n; ++i)
            if (word[i] == '"' || word[i] == '\\') word[i] = '~';
        same_both_ways("[" + run + "1" + run + "," + run + "\"" + word + "\"" + run + "]" + run);
        same_both_ways("{" + run + "\"" + word + "\"" + run + ":" + run + "true}");
        same_both_ways("\"" + word + "\"");
        same_both_ways(run + "\"" + word);  // unterminated at the end of the text
        same_both_ways(run);
        for (const char* stop : {"\"", "\\n\"", "\x01\"", "\x7f\"", "\xc3\xa9\"", "\x1f\"", ""})
            same_both_ways("[\"" + word + stop + "]");
        same_both_ways("[" + run + "\x0b" + "1]");  // a vertical tab is no whitespace
        same_both_ways("[1" + run + std::string(1, '\0') + "]");
    }
}

TEST(Json, OfEqualKeysTheLastCountsInObjectsSmallAndLarge) {
    // Small objects and large ones are sorted differently; both read the same.
    for (int members : {1, 2, 31, 32, 33, 40, 100}) {
        std::string text = "{";
        std::map<std::string, int> last;
        for (int i = 0; i < members; ++i) {
            std::string key = "k" + std::to_string((i * 7) % 29);
            text += (i ? ", \"" : "\"") + key + "\": " + std::to_string(i);
            last[key] = i;
        }
        text += "}";
        same_both_ways(text);
        Value doc = parse_json(text, "t.json");
        ASSERT_EQ(doc.as_object().size(), last.size()) << members;
        auto it = last.begin();
        for (auto& [key, v] : doc.as_object()) {
            EXPECT_EQ(key, it->first) << members;  // in key order
            EXPECT_EQ(v.as_number(), it->second) << members << " " << key;
            EXPECT_EQ(doc.as_object().find(key)->second.as_number(), it->second);
            ++it;
        }
    }
}

TEST(Json, ObjectsInARowOfAsManyMembersEachSortTheirOwnKeys) {
    // One list of objects, each met after one of the same size: the same keys in the same
    // order, then reordered, renamed, repeated, or alike but for later bytes or their length.
    const char* lists[] = {
        R"([{"b": 1, "a": 2, "c": 3}, {"b": 4, "a": 5, "c": 6}, {"c": 7, "b": 8, "a": 9}])",
        R"([{"b": 1, "a": 2}, {"b": 3, "b": 4}, {"b": 5, "a": 6}, {"a": 7, "a": 8}])",
        R"([{"b": 1, "a": 2}, {"x": 3, "y": 4}, {"y": 5, "x": 6}, {"b": 7, "a": 8}])",
        R"([{"ab": 1, "aa": 2}, {"aa": 3, "ab": 4}, {"ab": 5, "a": 6}, {"a": 7, "": 8}])",
        R"([{"": 1, "a": 2}, {"a": 3, "": 4}, {"": 5, "": 6}, {"name": 7, "names": 8}])",
        R"([{"k": {"b": 1, "a": 2}, "j": [{"a": 3, "b": 4}]}, {"j": {"b": 5, "b": 6}, "k": 7}])",
    };
    for (const char* text : lists) {
        same_both_ways(text);
        // Members come out ascending, no key twice.
        Value doc = parse_json(text, "t.json");
        for (auto& o : doc.as_array()) {
            const std::string_view* prev = nullptr;
            for (auto& [key, v] : o.as_object()) {
                if (prev) {
                    EXPECT_LT(*prev, key) << text;
                }
                prev = &key;
            }
        }
    }
}

TEST(Json, PartsOfADocumentOutliveItAndCopiesOfThem) {
    // A document large enough to take several blocks of storage; a part kept from it, and a copy
    // of that part, stay whole once the document and then the part are gone (the sanitizer
    // build sees any read of freed storage).
    std::string text = "{\"keep\": {\"list\": [";
    for (int i = 0; i < 5000; ++i) text += (i ? ", [" : "[") + std::to_string(i) + ", \"s\"]";
    text += "], \"name\": \"a name longer than a short string\"}, \"rest\": [";
    for (int i = 0; i < 5000; ++i)
        text += (i ? ", {\"k\": " : "{\"k\": ") + std::to_string(i) + "}";
    text += "]}";
    Value kept, copy;
    {
        Value doc = parse_json(text, "t.json");
        kept = *doc.find("keep");
        Value::Object o = kept.as_object();  // a copy of the members themselves
        copy = Value(std::move(o));
    }
    Value expected = parse_json_in_full(text, "t.json");
    EXPECT_TRUE(identical(kept, *expected.find("keep")));
    kept = Value();
    EXPECT_TRUE(identical(copy, *expected.find("keep")));
    EXPECT_EQ(copy.find("list")->as_array()[4999].as_array()[0].as_number(), 4999);
}

TEST(Json, StringsAndKeysOutliveTheTextAndTheDocument) {
    // Plain strings are views into the text the document keeps; escaped or non-ASCII ones are
    // decoded by the general parser. Either way a part kept from the document reads the same
    // once the caller's text is overwritten and freed and the document is gone (the sanitizer
    // build sees any read of freed storage).
    struct Case {
        const char* text;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"k": {"s": "a plain string, longer than a short one"}})", "k",
         "a plain string, "
         "longer than a short "
         "one"},
        {R"({"k": {"s": "quote \" and backslash \\ and line\n"}})", "k",
         "quote \" and backslash \\ and line\n"},
        {R"({"k": {"s": "caf\u00e9 \ud83d\ude9a"}})", "k", "caf\xc3\xa9 \xf0\x9f\x9a\x9a"},
        {"{\"k\": {\"s\": \"na\xc3\xafve\"}}", "k", "na\xc3\xafve"},
        {R"({"k\u0041": {"s": ""}})", "kA", ""},
    };
    for (const Case& c : cases) {
        Value part;
        {
            std::string text = c.text;
            Value doc = parse_json(text, "t.json");
            std::fill(text.begin(), text.end(), 'x');
            text = std::string();
            part = *doc.find(c.key);
        }
        ASSERT_TRUE(part.is_object()) << c.text;
        EXPECT_EQ(part.find("s")->as_string(), c.expected) << c.text;
        Value copy = part;
        part = Value();
        EXPECT_EQ(copy.as_object().begin()->first, "s");
        EXPECT_EQ(copy.find("s")->as_string(), c.expected) << c.text;
    }
}

TEST(Json, EverySceneOfTheGameReadsTheSameBothWays) {
    int files = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(SLOG_ASSETS)) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        same_both_ways(ss.str());
        ++files;
    }
    EXPECT_GE(files, 7);
}

}  // namespace
}  // namespace slog::test
