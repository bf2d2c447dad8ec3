// What `check` holds a visual and its ui block to: the keys the renderer reads, their types and
// ranges, a terrain's numbers and work bounds.
#include <cmath>
#include <limits>
#include <set>
#include <string_view>

#include "platform/engine/scene_file.h"
#include "platform/terrain/terrain.h"

namespace slog {

namespace {

// A plain list: a tree's look-up cost more than the rest of a prop's check.
constexpr std::string_view kShapes[] = {"box",    "cylinder", "sphere",  "cone",  "wheel",
                                        "truck",  "bus",      "tree",    "rock",  "building",
                                        "tunnel", "walker",   "terrain", "water", "none"};

bool is_shape(std::string_view s) {
    for (std::string_view k : kShapes)
        if (k == s) return true;
    return false;
}

// Takes seven or nine characters: '#' and then six or eight hex digits in either case, so
// "#1a2B3c" passes and the short "#fff" does not. The length test comes first, which also keeps
// the read of s[0] within an empty string's bounds.
bool is_color(const Value& v) {
    if (!v.is_string()) return false;
    std::string_view s = v.as_string();
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    // Byte by byte: a search for each byte in the set of digits cost more than the rest of
    // the check.
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// The renderer reads visual numbers as floats: beyond that range they are refused here.
bool is_float(const Value& v) {
    // A NaN fails the comparison and an infinity lies above the limit, so both are refused along
    // with numbers that are merely too large.
    return v.is_number() && std::abs(v.as_number()) <= std::numeric_limits<float>::max();
}

// Exactly `n` numbers, no more and no fewer. The kind is tested before as_array(), which reads the
// value's storage without checking it.
bool numbers(const Value& v, std::size_t n) {
    if (!v.is_array() || v.as_array().size() != n) return false;
    for (auto& e : v.as_array())
        if (!is_float(e)) return false;
    return true;
}

}  // namespace

// Looks up the shape in the visual itself. find() gives nullptr when the visual is not an object,
// and the overload below copes with that.
std::vector<std::string> check_visual(const Value& visual, const Value* ui) {
    return check_visual(visual, visual.find("shape"), ui);
}

// Collects problems rather than stopping at the first, so one call reports as many as it can; an
// empty list means none were found. A null visual is accepted as having nothing to check. The
// shape is judged from the `shape` argument alone, as the loop over the members skips that key.
std::vector<std::string> check_visual(const Value& visual, const Value* shape, const Value* ui) {
    std::vector<std::string> out;
    if (!visual.is_null()) {
        if (!visual.is_object()) {
            out.push_back("\"visual\" must be an object");
        } else {
            if (!shape || !shape->is_string() || !is_shape(shape->as_string()))
                out.push_back("visual: unknown or missing \"shape\"");
            // Worked out before the loop because members come sorted by key, not by importance,
            // and the size test below depends on it.
            const bool terrain = shape && shape->is_string() && shape->as_string() == "terrain";
            for (auto& [k, v] : visual.as_object()) {
                if (k == "shape") continue;
                if (k == "size") {
                    if (!numbers(v, 3)) {
                        out.push_back("visual: \"size\" must be [x, y, z]");
                        continue;
                    }
                    // Past the bound either way; a negative size is `check`'s own report. A
                    // terrain's size has a range of its own.
                    if (terrain) continue;
                    // Only the first number past the bound is reported, so a size with three bad
                    // numbers gives one line. The numbers() test above has already made
                    // as_number() valid for each element.
                    for (auto& e : v.as_array())
                        if (std::abs(e.as_number()) > kVisualSize.hi) {
                            out.push_back("visual: \"size\" " + kVisualSize.refuse(e.as_number()));
                            break;
                        }
                } else if (k == "color") {
                    if (!is_color(v)) out.push_back("visual: \"color\" must be \"#RRGGBB[AA]\"");
                } else if (k == "cell" || k == "height" || k == "seed") {
                    if (!is_float(v))
                        out.push_back("visual: \"" + std::string(k) + "\" must be a number");
                } else if (k == "tilt") {
                    if (!numbers(v, 2))
                        out.push_back("visual: \"tilt\" must be [rise per metre along x, along z]");
                } else if (k == "solid") {
                    if (!v.is_bool()) out.push_back("visual: \"solid\" must be true or false");
                } else if (k == "roads" || k == "mud" || k == "water") {
                    // A road point is a pair; a mud or water entry has a radius as its third
                    // number.
                    std::size_t n = k == "roads" ? 2 : 3;
                    // Starts false for anything but a list, which keeps as_array() from being read
                    // on another kind. An empty list passes, and one bad entry fails the whole key
                    // with a single message.
                    bool ok = v.is_array();
                    if (ok)
                        for (auto& e : v.as_array()) ok = ok && numbers(e, n);
                    if (!ok)
                        out.push_back("visual: \"" + std::string(k) + "\" must be a list of " +
                                      (n == 2 ? "[x, z]" : "[x, z, radius]"));
                } else {
                    // An unknown key is an error, so a misspelt one is reported instead of being
                    // passed over. A new key needs a branch above.
                    out.push_back("visual: unknown key \"" + std::string(k) + "\"");
                }
            }
            // Runs after the key loop even when that found mistakes, so check_terrain() must cope
            // with members of the wrong kind. Its messages follow those of the loop.
            if (terrain)
                for (auto& p : check_terrain(visual)) out.push_back(std::move(p));
        }
    }
    // A null pointer means there is no ui block to check. A block that is present but holds a null
    // value is reported as not an object, unlike a null visual.
    if (ui) {
        if (!ui->is_object()) {
            out.push_back("\"ui\" must be an object");
            return out;
        }
        for (auto& [k, v] : ui->as_object()) {
            if (k == "anchor" || k == "rect") {
                if (!numbers(v, 4))
                    out.push_back("ui: \"" + std::string(k) + "\" must be 4 numbers");
            } else if (k == "color" || k == "text_color" || k == "on_color") {
                if (!is_color(v))
                    out.push_back("ui: \"" + std::string(k) + "\" must be \"#RRGGBB[AA]\"");
            } else if (k == "text_size") {
                if (!is_float(v)) out.push_back("ui: \"text_size\" must be a number");
            } else if (k == "fill_seconds") {
                // The kind is tested first, so as_number() is read only from a number. Zero is
                // refused as well as negative values.
                if (!is_float(v) || v.as_number() <= 0)
                    out.push_back("ui: \"fill_seconds\" must be a number above 0");
            } else if (k == "hud") {
                // std::less<> lets count() look up the value's string_view directly, without
                // building a std::string for it. The set is built once, on first use; its names
                // are repeated by hand in the message below, so change both together.
                static const std::set<std::string, std::less<>> readouts = {
                    "speed", "reverse", "objective", "route", "volume", "fullscreen"};
                if (!v.is_string() || !readouts.count(v.as_string()))
                    out.push_back(
                        "ui: \"hud\" must be speed, reverse, objective, route, volume or "
                        "fullscreen");
            } else if (k == "host") {
                if (!v.is_string() ||
                    (v.as_string() != "volume-down" && v.as_string() != "volume-up" &&
                     v.as_string() != "fullscreen"))
                    out.push_back("ui: \"host\" must be volume-down, volume-up or fullscreen");
            } else if (k == "shows_music") {
                if (!v.is_bool()) out.push_back("ui: \"shows_music\" must be true or false");
            } else if (k == "align") {
                if (!v.is_string() || (v.as_string() != "left" && v.as_string() != "center" &&
                                       v.as_string() != "right"))
                    out.push_back("ui: \"align\" must be left, center or right");
            } else if (k == "image") {
                if (!v.is_string()) out.push_back("ui: \"image\" must be a name");
            } else if (k == "control") {
                // Searched by string_view like the readouts above, and its names too are repeated
                // in the message.
                static const std::set<std::string, std::less<>> controls = {
                    "gas", "brake", "left", "right", "wheel", "handbrake"};
                if (!v.is_string() || !controls.count(v.as_string()))
                    out.push_back(
                        "ui: \"control\" must be gas, brake, left, right, wheel or "
                        "handbrake");
            } else if (k == "mode" || k == "shows_mode" || k == "shows_control") {
                // These names are spelt as to_string(ControlMode) writes them, capitals included;
                // "gyro" is refused.
                if (!v.is_string() || (v.as_string() != "TouchScreen" &&
                                       v.as_string() != "SteeringWheel" && v.as_string() != "Gyro"))
                    out.push_back("ui: \"" + std::string(k) +
                                  "\" must be TouchScreen, SteeringWheel or Gyro");
            } else {
                out.push_back("ui: unknown key \"" + std::string(k) + "\"");
            }
        }
    }
    // Problems of the visual come first, then those of the ui block, each in the order its keys
    // are stored.
    return out;
}

}  // namespace slog
