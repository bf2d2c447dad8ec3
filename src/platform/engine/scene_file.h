#pragma once
// Scene files (JSON): objects with their components and fields, bound by name through the class
// descriptions, plus optional visual data that the headless core carries but never reads.
//
// {"name": "SampleScene",
//  "objects": [{"name": "Canvas", "tag": "Untagged", "active": true,
//               "position": [0, 0, 0], "rotation": [0, 0, 0],      // euler degrees
//               "visual": {...}, "ui": {...},
//               "components": [{"type": "GamePlay1", "fields": {"UI101": "Canvas/UI101"}}],
//               "children": [...]}],
//  "templates": [...same shape...]}
//
// Reference fields hold the object's path from the scene root ("Canvas/UI101"); a path starting
// with "@" names a template ("@Terrain"); null leaves the reference unset. A field typed as a
// component takes the path of the object that carries it.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/range.h"
#include "platform/engine/scene.h"
#include "platform/engine/value.h"

namespace slog {

class Runtime;
class ClassRegistry;

// Deeper nesting than this is refused: scene files need a tenth of it.
inline constexpr std::size_t kMaxJsonDepth = 64;

// Parses JSON text into a Value; throws SceneError naming `where` and the line (malformed text,
// a number beyond the double range, nesting past kMaxJsonDepth).
Value parse_json(const std::string& text, const std::string& where);
// The same through the general parser alone (parse_json takes a fast path for plain texts).
Value parse_json_in_full(const std::string& text, const std::string& where);
Value read_json_file(const std::filesystem::path& file);

// Builds the scene (objects not yet live). Throws SceneError naming the file, the object path and
// the field.
std::unique_ptr<Scene> load_scene_file(Runtime& rt, const std::filesystem::path& file,
                                       int build_index);
// The same from the file's document as read before.
std::unique_ptr<Scene> load_scene_file(Runtime& rt, const Value& doc,
                                       const std::filesystem::path& file, int build_index);
std::unique_ptr<Scene> build_scene(Runtime& rt, const Value& doc, const std::string& where,
                                   int build_index);

// The build order: one scene name per line ("# " comments and blank lines skipped); the scene of
// name N is the file "N.json" beside it.
std::vector<std::string> read_build_order(const std::filesystem::path& scenes_dir);

// Every problem of one scene file, without stopping at the first: "file: object: field: what".
// With a `sounds_dir`, every sound clip the scene names must be a readable file there.
std::vector<std::string> check_scene_file(const ClassRegistry& classes,
                                          const std::filesystem::path& file,
                                          const std::filesystem::path& sounds_dir = {});
// The same for a parsed document; an empty `expected_name` takes any scene name.
std::vector<std::string> check_scene(const ClassRegistry& classes, const Value& doc,
                                     const std::string& where, const std::string& expected_name,
                                     const std::filesystem::path& sounds_dir = {});

// The "size" of any visual, and so of the scenery colliders made from it, per axis.
inline constexpr Range kVisualSize{0, 100000, "m"};

// Validates an object's visual data; returns problems (empty when fine). A terrain's numbers are
// held to their ranges and its size to the builder's work bounds.
std::vector<std::string> check_visual(const Value& visual, const Value* ui);
// The same, given the visual's "shape" member (null when it has none), for a caller that has
// looked it up already.
std::vector<std::string> check_visual(const Value& visual, const Value* shape, const Value* ui);

}  // namespace slog
