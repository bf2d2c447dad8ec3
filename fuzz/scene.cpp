// Scene files: the loader (both ways of reading JSON) and `check` on any bytes, then a launch of
// a few frames of what loads.
// Runs with the game's own classes, so their scene start and first frames see the file's fields.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/game_classes.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace slog;
    std::string text(reinterpret_cast<const char*>(data), size);
    // The loader's fast path must read what the general parser reads, and fail where it fails.
    Value doc, full;
    std::string error, full_error;
    try {
        doc = parse_json(text, "fuzz.json");
    } catch (const SceneError& e) {
        error = e.what();
    }
    try {
        full = parse_json_in_full(text, "fuzz.json");
    } catch (const SceneError& e) {
        full_error = e.what();
    }
    if (error != full_error || !identical(doc, full)) __builtin_trap();
    if (!error.empty()) return 0;
    if (!check_scene(all_classes(), doc, "fuzz.json", "").empty()) return 0;
    MemoryStore store;
    Runtime::Config cfg;
    cfg.classes = &all_classes();
    cfg.store = &store;
    // The real scenes, for a load the game asks for; the fuzzed scene is index 0.
    cfg.scenes_dir = std::string(SLOG_ASSETS) + "/scenes";
    Runtime rt(cfg);
    std::unique_ptr<Scene> scene;
    try {
        scene = build_scene(rt, doc, "fuzz.json", 0);
    } catch (const SceneError&) {
        __builtin_trap();  // `check` passed it: the loader must take it too
    }
    rt.activate_scene(std::move(scene));
    for (int i = 0; i < 5; ++i) rt.step(16667);
    return 0;
}
