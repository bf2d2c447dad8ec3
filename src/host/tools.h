#pragma once
// `slogmire check` and `slogmire scene-info NAME`.
#include <filesystem>
#include <iosfwd>
#include <string>

namespace slog {

class ClassRegistry;

// Lists every problem of every scene in the build order (a missing file, malformed JSON, an
// unknown class or field, a reference to no object) on `err`; 0 when there is none (and a line
// on `out` says so), else 1.
int run_check(const ClassRegistry& classes, const std::filesystem::path& scenes_dir,
              std::ostream& out, std::ostream& err);

// A scene's objects (path, tag, own active flag, components) and every component field with
// what it holds, on `out`; 1 when the file does not load, 2 when there is no such scene, with
// the reason on `err`.
int run_scene_info(const ClassRegistry& classes, const std::filesystem::path& scenes_dir,
                   const std::string& name, std::ostream& out, std::ostream& err);

}  // namespace slog
