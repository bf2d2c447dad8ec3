#include "host/settings.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace slog {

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
    return s;
}

// Other top-level keys (ad units, consent) belong to later readers and are left alone here.
Settings parse_settings(const std::string& text, const std::string& where, Settings base) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {  // a syntax error or a number out of range
        throw std::runtime_error(where + ": malformed settings: " + e.what());
    }
    auto fail = [&](const std::string& what) { throw std::runtime_error(where + ": " + what); };
    if (!doc.is_object()) fail("the settings must be a JSON object");
    auto text_of = [&](const nlohmann::json& v, const std::string& key) {
        if (!v.is_string()) fail("\"" + key + "\" must be a string");
        return v.get<std::string>();
    };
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
        for (auto& [key, v] : it->items()) base.links[key] = text_of(v, "links." + key);
    }
    return base;
}

Settings read_settings_file(const std::filesystem::path& file, Settings base) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return parse_settings(text.str(), file.string(), std::move(base));
}

}  // namespace slog
