/*
 * Supplies a complete set of default settings and lays a JSON document over them. The parser works
 * on its own copy of the base, changes just the keys that the document names, and then checks the
 * merged result, so a setting that clashes with a default is caught as well. Ad settings sit in
 * one flat map of strings under dotted keys, such as production.RewardedVideo, although the
 * document nests them as objects. A rejected document leaves as std::runtime_error, and the partly
 * changed copy is dropped with it.
 */
#include "host/settings.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "host/options.h"

namespace slog {
namespace {

// The fields of an ad unit record, as the mediation manager reads them.
constexpr const char* kAdRecordFields[] = {
    "VestaId",
    "Vesta_Interstitial_ID",
    "Vesta_RewardedVideo",
    "AdmobAPPID",
    "Intersitial",
    "SmallBanner_L_High_Ecpm",
    "SmallBanner_R_High_Ecpm",
    "SmallBannerBottom_L_High_Ecpm",
    "SmallBannerBottom_L_Medium_Ecpm",
    "MediumBanner_High_Ecpm",
    "RewardedVideo",
    "RewardedInt",
    "appOpenAdOrientation",
    "appOpenId",
};
// Each name is both a key under "ads" in the document and the prefix of its stored entries. A name
// added here gets defaults and is accepted by the parser, but the error text that lists the valid
// "ads" keys is written by hand and needs the same change.
constexpr const char* kAdRecords[] = {"production", "second", "test"};
// The links the menus and the share sheet open.
constexpr const char* kLinks[] = {"store_details", "sibling_a",  "sibling_b",   "sibling_c",
                                  "sibling_d",     "maker_page", "privacy_page"};
// The accepted values of appOpenAdOrientation. The error text in parse_settings spells out the
// same four, so both change together.
constexpr const char* kOrientations[] = {"portrait", "landscape-left", "landscape-right",
                                         "portrait-upside-down"};

// Neutral placeholder units: "<record>-<slot>".
void default_ad_record(Settings& s, const std::string& r) {
    // The stored key is record, dot, field: for record "test", the field RewardedInt becomes
    // ads["test.RewardedInt"] = "test-rewarded-interstitial". parse_settings builds its keys the
    // same way, which is what makes an override replace the default rather than sit beside it.
    auto set = [&](const char* f, const std::string& v) { s.ads[r + "." + f] = v; };
    set("VestaId", r + "-vesta-app");
    set("Vesta_Interstitial_ID", r + "-vesta-interstitial");
    set("Vesta_RewardedVideo", r + "-vesta-rewarded");
    set("AdmobAPPID", r + "-app");
    set("Intersitial", r + "-interstitial");
    set("SmallBanner_L_High_Ecpm", r + "-banner-top-left");
    set("SmallBanner_R_High_Ecpm", r + "-banner-top-right");
    set("SmallBannerBottom_L_High_Ecpm", r + "-banner-bottom-high");
    set("SmallBannerBottom_L_Medium_Ecpm", r + "-banner-bottom-medium");
    set("MediumBanner_High_Ecpm", r + "-banner-medium");
    set("RewardedVideo", r + "-rewarded");
    set("RewardedInt", r + "-rewarded-interstitial");
    set("appOpenAdOrientation", "landscape-left");
    set("appOpenId", r + "-app-open");
}

}  // namespace

Settings default_settings() {
    Settings s;
    s.package_id = "org.example.slogmire";
    s.store_scheme = "market";
    s.links = {
        {"store_details", "market://details?id="},
        {"sibling_a", "market://details?id=org.example.mudhaul"},
        {"sibling_b", "market://details?id=org.example.rivercrossing"},
        {"sibling_c", "market://details?id=org.example.cargoclimb"},
        {"sibling_d", "market://details?id=org.example.yardmaster"},
        {"maker_page", "https://example.org/slogmire/games"},
        {"privacy_page", "https://example.org/slogmire/privacy"},
    };
    // Three records of 14 fields each give 42 entries, so a document may name a single field and
    // leave the others at their placeholders.
    for (const char* r : kAdRecords) default_ad_record(s, r);
    // The map holds strings, so flags are kept as the words "true" and "false". The parser turns
    // JSON booleans into the same two words.
    s.ads["EnableTestModeAds"] = "false";
    s.ads["DisableDebugLogs"] = "true";
    s.ads["PrimaryAdapterMarker"] = "SlogAdsKit";
    s.ads["consent.test_mode"] = "false";
    s.ads["consent.test_device"] = "00000000000000000000000000000000";
    return s;
}

// Runs in stages: syntax, top-level names, each section in turn, and last the rules that need the
// merged values. The first failure ends it, so one call reports one problem.
Settings parse_settings(const std::string& text, const std::string& where, Settings base) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {  // a syntax error or a number out of range
        throw std::runtime_error(where + ": malformed settings: " + e.what());
    }
    // Does not return, so the code after a failed check can rely on the condition, for instance on
    // doc being an object once the next line has passed.
    auto fail = [&](const std::string& what) { throw std::runtime_error(where + ": " + what); };
    if (!doc.is_object()) fail("the settings must be a JSON object");
    auto text_of = [&](const nlohmann::json& v, const std::string& key) {
        // Checked before get, which would throw the JSON library's own type error without naming
        // the setting.
        if (!v.is_string()) fail("\"" + key + "\" must be a string");
        return v.get<std::string>();
    };
    // A misspelt key would otherwise be silently ignored and its default used instead.
    for (auto& [key, v] : doc.items())
        if (key != "package_id" && key != "store_scheme" && key != "links" && key != "ads")
            fail("unknown key \"" + key + "\" (package_id, store_scheme, links, ads)");
    // An absent key leaves the base value alone. A key that is present with null is not absent: it
    // fails as not being a string.
    if (auto it = doc.find("package_id"); it != doc.end()) {
        base.package_id = text_of(*it, "package_id");
        if (base.package_id.empty()) fail("\"package_id\" must not be empty");
    }
    if (auto it = doc.find("store_scheme"); it != doc.end()) {
        base.store_scheme = text_of(*it, "store_scheme");
        if (base.store_scheme.empty()) fail("\"store_scheme\" must not be empty");
    }
    if (auto it = doc.find("links"); it != doc.end()) {
        if (!it->is_object()) fail("\"links\" must be an object of name: address");
        // Joined once, at the first document that has a "links" section, into "store_details,
        // sibling_a, ..." for the error text below.
        static const std::string known = [] {
            std::string names;
            for (const char* n : kLinks) names += (names.empty() ? "" : ", ") + std::string(n);
            return names;
        }();
        for (auto& [key, v] : it->items()) {
            const std::string& name = key;  // clang 14 lambdas cannot capture a binding
            // The names are a closed set: a document can point a known link elsewhere but cannot
            // add one.
            if (std::none_of(std::begin(kLinks), std::end(kLinks),
                             [&](const char* n) { return name == n; }))
                fail("unknown key \"links." + key + "\" (" + known + ")");
            // Only the type is checked here. Whether the address can be opened is decided at the
            // end, together with the links that keep their defaults.
            base.links[key] = text_of(v, "links." + key);
        }
    }
    if (auto it = doc.find("ads"); it != doc.end()) {
        if (!it->is_object()) fail("\"ads\" must be an object");
        // Takes JSON booleans alone: the string "true" and the number 1 are both refused.
        auto flag = [&](const nlohmann::json& v, const std::string& key) {
            if (!v.is_boolean()) fail("\"" + key + "\" must be true or false");
            return std::string(v.get<bool>() ? "true" : "false");
        };
        for (auto& [key, v] : it->items()) {
            const std::string where_key = "ads." + key;
            if (key == "EnableTestModeAds" || key == "DisableDebugLogs") {
                base.ads[key] = flag(v, where_key);
            } else if (key == "PrimaryAdapterMarker") {
                base.ads[key] = text_of(v, where_key);
                if (base.ads[key].empty()) fail("\"" + where_key + "\" must not be empty");
            } else if (key == "consent") {
                if (!v.is_object()) fail("\"" + where_key + "\" must be an object");
                // The nested object is flattened on the way in: {"consent": {"test_mode": true}}
                // is stored as ads["consent.test_mode"] = "true".
                for (auto& [ck, cv] : v.items()) {
                    const std::string cw = where_key + "." + ck;
                    if (ck == "test_mode") {
                        base.ads["consent.test_mode"] = flag(cv, cw);
                    } else if (ck == "test_device") {
                        std::string id = text_of(cv, cw);
                        // Needs both exactly 32 characters and nothing but hexadecimal digits, in
                        // either case; the text is stored as written. The cast matters because
                        // isxdigit is undefined for negative char values, which bytes above 127
                        // can be.
                        bool hex = id.size() == 32;
                        for (char ch : id)
                            if (!std::isxdigit(static_cast<unsigned char>(ch))) hex = false;
                        if (!hex) fail("\"" + cw + "\" must be 32 hexadecimal characters");
                        base.ads["consent.test_device"] = id;
                    } else {
                        fail("unknown key \"" + cw + "\" (test_mode, test_device)");
                    }
                }
            } else if (std::find(std::begin(kAdRecords), std::end(kAdRecords), key) !=
                       std::end(kAdRecords)) {
                if (!v.is_object()) fail("\"" + where_key + "\" must be an object of ad units");
                for (auto& [f, fv] : v.items()) {
                    // This longer name, such as ads.test.RewardedInt, is for messages only. The
                    // stored key below leaves out the "ads." prefix.
                    const std::string fw = where_key + "." + f;
                    const std::string& field = f;  // clang 14 lambdas cannot capture a binding
                    auto known =
                        std::find_if(std::begin(kAdRecordFields), std::end(kAdRecordFields),
                                     [&](const char* n) { return field == n; });
                    if (known == std::end(kAdRecordFields))
                        fail("unknown ad unit field \"" + fw + "\"");
                    std::string value = text_of(fv, fw);
                    if (f == "appOpenAdOrientation" &&
                        std::find(std::begin(kOrientations), std::end(kOrientations), value) ==
                            std::end(kOrientations))
                        fail("\"" + fw +
                             "\" must be portrait, landscape-left, landscape-right or "
                             "portrait-upside-down");
                    // Ad unit ids go into trace lines and requests as one word.
                    if (f != "appOpenAdOrientation")
                        for (char ch : value)
                            if (std::isspace(static_cast<unsigned char>(ch)) ||
                                static_cast<unsigned char>(ch) < 0x20)
                                fail("\"" + fw + "\" must not contain blanks");
                    // An empty ad unit id passes, as the loop above finds no character to object
                    // to, and it replaces the placeholder.
                    base.ads[key + "." + f] = value;
                }
            } else {
                fail("unknown key \"" + where_key +
                     "\" (EnableTestModeAds, DisableDebugLogs, PrimaryAdapterMarker, production, "
                     "second, test, consent)");
            }
        }
    }
    // What the menus would refuse to open at a press is refused here, where it can be named.
    for (char ch : base.store_scheme)
        if (!(std::islower(static_cast<unsigned char>(ch)) ||
              std::isdigit(static_cast<unsigned char>(ch)) || ch == '+' || ch == '-' || ch == '.'))
            fail("\"store_scheme\" must be a scheme in lower case (letters, digits, + - .), not '" +
                 base.store_scheme + "'");
    for (const char* name : kLinks) {
        const std::string url = base.link(name);
        if (!base.opens(url))
            fail("\"links." + std::string(name) + "\" must be an http, https or " +
                 base.store_scheme + " address without blanks, not '" + url + "'");
    }
    // The store page's address ends in the package identifier.
    if (!base.opens(base.link("store_details") + base.package_id))
        fail("\"package_id\" must be one word without blanks, not '" + base.package_id + "'");
    return base;
}

// The path serves twice: it is the file to read and the name that starts each message from the
// parser.
Settings read_settings_file(const std::filesystem::path& file, Settings base) {
    return parse_settings(read_input_file(file), file.string(), std::move(base));
}

}  // namespace slog
