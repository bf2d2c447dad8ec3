// The loader's fast path through JSON against the general parser: the same documents from the
// same texts, the same errors from broken ones.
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
