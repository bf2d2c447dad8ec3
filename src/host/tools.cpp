/*
 * Checks and prints scene files without running the game. The check gathers problems in a list and
 * goes on to the next scene after each one, so a single run reports them all. The scene listing
 * loads one file into a temporary runtime and walks its object tree, parents before children. Both
 * send failures to the error stream and return an exit code.
 */
#include "host/tools.h"

#include <ostream>
#include <set>

#include "platform/engine/runtime.h"
#include "platform/engine/scene_file.h"

namespace slog {

int run_check(const ClassRegistry& classes, const std::filesystem::path& scenes_dir,
              std::ostream& out, std::ostream& err) {
    std::vector<std::string> problems;
    std::vector<std::string> order;
    try {
        order = read_build_order(scenes_dir);
    } catch (const std::exception& e) {
        problems.push_back(e.what());
    }
    auto order_file = (scenes_dir / "build_order.txt").string();
    // Only said when the order was read: after a read error the list is empty too, and that error
    // is already recorded.
    if (problems.empty() && order.empty()) problems.push_back(order_file + ": names no scene");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // A repeat is reported but not checked again, so the scene's own problems appear once.
        if (!seen.insert(order[i]).second) {
            problems.push_back(order_file + ": scene '" + order[i] + "' is listed twice");
            continue;
        }
        auto file = scenes_dir / (order[i] + ".json");
        // No throwing file-system calls: a name past the file system's limit is a problem too.
        std::error_code ec;
        bool present = std::filesystem::exists(file, ec);
        if (ec) {
            problems.push_back(file.string() + ": cannot be read (build index " +
                               std::to_string(i) + "): " + ec.message());
            continue;
        }
        if (!present) {
            problems.push_back(file.string() + ": missing (build index " + std::to_string(i) + ")");
            continue;
        }
        // The window plays clips from the sounds folder beside the scenes.
        for (auto& p : check_scene_file(classes, file, scenes_dir.parent_path() / "sounds"))
            problems.push_back(p);
    }
    for (auto& p : problems) err << p << "\n";
    if (problems.empty()) {
        out << "check: " << order.size() << " scenes, no problems\n";
        return 0;
    }
    err << "check: " << problems.size() << (problems.size() == 1 ? " problem" : " problems")
        << " in " << scenes_dir.string() << "\n";
    return 1;
}

namespace {

// parent_active carries the state of all ancestors down the recursion. An object whose own flag is
// on beneath an inactive parent prints "active" with its own flag, then "(inactive parent)", and
// its children inherit the inactive state.
void list_object(const Object& o, bool parent_active, std::ostream& out) {
    bool active = parent_active && o.active_self();
    out << o.local_path() << "  tag " << o.tag() << "  active " << fmt_bool(o.active_self());
    if (o.active_self() && !active) out << " (inactive parent)";
    out << "  components";
    if (o.components().empty()) out << " none";
    for (auto& c : o.components()) out << " " << (c->desc() ? c->desc()->name : "?");
    out << "\n";
    for (auto& c : o.components()) {
        // A component without a description shows as "?" above and has no field list to print.
        if (!c->desc()) continue;
        for (auto& f : c->desc()->fields) out << "    " << f.label << " = " << f.show(*c) << "\n";
    }
    for (Object* ch : o.children()) list_object(*ch, active, out);
}

}  // namespace

int run_scene_info(const ClassRegistry& classes, const std::filesystem::path& scenes_dir,
                   const std::string& name, std::ostream& out, std::ostream& err) {
    auto file = scenes_dir / (name + ".json");
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        err << "no scene '" << name << "' in " << scenes_dir.string() << "\n";
        return 2;
    }
    // Stays -1 when the scene is not in the build order or the order cannot be read; the scene is
    // still listed. A name listed twice gets its last index.
    int index = -1;
    try {
        auto order = read_build_order(scenes_dir);
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == name) index = static_cast<int>(i);
    } catch (const std::exception&) {
    }
    // An in-memory store, so that inspecting a scene leaves the saved game alone.
    MemoryStore store;
    Runtime::Config cfg;
    cfg.classes = &classes;
    cfg.store = &store;
    // Declared before the scene, so the scene is destroyed while its runtime still exists.
    Runtime rt(cfg);
    std::unique_ptr<Scene> scene;
    try {
        scene = load_scene_file(rt, file, index);
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return 1;
    }
    out << "scene " << scene->name() << "  build index " << index << "  file " << file.string()
        << "\n";
    out << "objects (" << scene->objects().size() << "):\n";
    for (Object* r : scene->roots()) list_object(*r, true, out);
    if (!scene->templates().empty()) {
        out << "templates (" << scene->templates().size() << "):\n";
        // Starts from templates without a parent; the recursion reaches the rest, which would
        // otherwise print twice.
        for (auto& t : scene->templates())
            if (!t->parent()) list_object(*t, true, out);
    }
    return 0;
}

}  // namespace slog
