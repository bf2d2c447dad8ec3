/*
 * Lets a test step the engine by hand and read the outcome back as text. A test adds objects to a
 * World, makes them live, steps frames, then checks the trace lines or a Probe's log. Classes are
 * found by name, so the strings in registry() and in World's classes_name have to agree. For
 * scenes loaded from files, a SceneDir is written first and its path given to World.
 */
#pragma once
// A runtime on an in-memory store with the engine's classes and a probe behaviour, and a
// scene directory written per test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/components.h"
#include "platform/engine/platform_classes.h"
#include "platform/engine/runtime.h"
#include "platform/kit/kit.h"
#include "platform/store/store.h"

namespace slog::test {

struct Lines : TraceSink {
    std::vector<std::string> lines;
    void line(std::string_view t) override { lines.emplace_back(t); }
    bool has(std::string_view part) const {
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // Lines containing `part`, without their time stamps unless `with_time`.
    std::vector<std::string> grep(std::string_view part, bool with_time = false) const {
        std::vector<std::string> out;
        // The match covers the whole line, time stamp included; the cut comes after the first
        // space, so "0.000 quit" gives "quit". In a line without a space npos + 1 wraps to 0 and
        // the line is kept whole.
        for (auto& l : lines)
            if (l.find(part) != std::string::npos)
                out.push_back(with_time ? l : l.substr(l.find(' ') + 1));
        return out;
    }
};

// Records what happens to it; sequences and operations the tests start by name.
class Probe : public Cloneable<Probe, Behaviour> {
  public:
    static void describe(ClassBuilder<Probe>& b) {
        b.field("items", &Probe::items)
            .field("other", &Probe::other)
            .field("count", &Probe::count)
            .op("Hit", &Probe::Hit)
            .op("Add", &Probe::Add)
            .op("LoadNext", &Probe::LoadNext)
            .op("PastEnd", &Probe::PastEnd)
            .seq("Tick", &Probe::Tick)
            .seq("StopSelf", &Probe::StopSelf);
    }
    RefList<Object> items;
    Ref<Object> other;
    int count = 0;
    std::vector<std::string> log;

    void awake() override { note("awake"); }
    void on_enable() override { note("enable"); }
    void on_disable() override { note("disable"); }
    void start() override { note("start"); }
    void on_trigger_enter(Object& z) override { note("enter " + z.name()); }
    void on_trigger_stay(Object& z) override { note("stay " + z.name()); }
    void on_trigger_exit(Object& z) override { note("exit " + z.name()); }
    void Hit() { note("hit"); }
    void Add(int n) { count += n; }
    void LoadNext() {
        // The note after the call is written only if load_scene returns and the method can run on
        // in the scene being replaced.
        runtime().load_scene("B");
        note("after load");
    }
    void PastEnd() {
        // The index is one past the last item: 3 in a list of three, 0 in an empty one. The note
        // below tells whether the method got beyond the access.
        items[items.size()].set_active(false);
        note("unreachable");
    }
    Seq Tick() {
        for (;;) {
            // Waiting comes first, so nothing is noted at the start; the division drops the rest,
            // so a clock at 1000020 µs gives "tick 1000".
            co_await wait(1.0);
            note("tick " + std::to_string(runtime().now_us() / 1000));
        }
    }
    Seq StopSelf() {
        note("stop-self begins");
        // Called from inside a running sequence, so the stop covers this one too. The second note
        // shows that the current step still finishes, the third that the sequence was resumed
        // after its wait.
        stop_all_sequences();
        note("stop-self step ends");
        co_await wait(0.5);
        note("stop-self resumed");
    }
    void note(std::string s) { log.push_back(std::move(s)); }
};

inline ClassRegistry& registry() {
    // Built once, on first use, and kept until the program ends, because each config holds only a
    // pointer to it.
    static ClassRegistry reg = [] {
        ClassRegistry r;
        register_platform_classes(r);
        register_class<Probe>(r, "Probe");
        return r;
    }();
    return reg;
}

// A fresh directory of scene files under the system's temp dir.
using Files = std::vector<std::pair<std::string, std::string>>;
struct SceneDir {
    std::filesystem::path dir;
    explicit SceneDir(const std::vector<std::pair<std::string, std::string>>& scenes) {
        // The process id keeps test programs running side by side apart. Within one test the path
        // is the same each time, so a second SceneDir would empty the first.
        dir = std::filesystem::temp_directory_path() /
              ("slog-scenes-" + std::to_string(::getpid()) + "-" + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream order(dir / "build_order.txt");
        for (auto& [name, json] : scenes) {
            order << name << "\n";
            // This stream closes at the end of the statement and the order file when the
            // constructor returns, so a Runtime made afterwards finds complete files.
            std::ofstream(dir / (name + ".json")) << json;
        }
    }
    ~SceneDir() { std::filesystem::remove_all(dir); }
};

// A runtime config on `store` and `trace` with the test registry and one scene name.
inline Runtime::Config config(Store& store, TraceSink& trace, Host* host = nullptr) {
    Runtime::Config cfg;
    cfg.classes = &registry();
    cfg.store = &store;
    cfg.trace = &trace;
    cfg.host = host;
    cfg.build_order = {"Test"};
    return cfg;
}

struct World {
    MemoryStore store;
    Lines trace;
    // Declared after the store and the trace so that it is destroyed before them; it holds
    // pointers to both.
    std::unique_ptr<Runtime> rt;
    explicit World(std::filesystem::path scenes = {}, LoadCache* cache = nullptr) {
        Runtime::Config cfg = config(store, trace);
        cfg.load_cache = cache;
        if (!scenes.empty()) {
            cfg.build_order.clear();
            cfg.scenes_dir = std::move(scenes);
        }
        rt = std::make_unique<Runtime>(cfg);
    }
    // An empty active scene to build into.
    Scene& scene() {
        // A scene is made only when none is active, so after a load new objects go into the loaded
        // scene.
        if (!rt->active_scene()) rt->activate_scene(rt->make_scene("Test", 0));
        return *rt->active_scene();
    }
    Object& add(std::string name, Object* parent = nullptr) {
        Object& o = scene().create(std::move(name), parent);
        return o;
    }
    template <class T>
    T& with(Object& o) {
        // The cast is unchecked: the name has to be the one T itself is registered under, or the
        // reference is to the wrong type.
        return static_cast<T&>(rt->add_component(o, classes_name<T>()));
    }
    // Has no general definition, so using with() on a class that lacks a specialization below
    // fails at link time.
    template <class T>
    static const char* classes_name();
    void live(Object& o) { rt->make_live(o); }
    // A live object of that name carrying a probe, at the root of the test scene.
    Probe& live_probe(std::string name = "P") {
        Object& o = add(std::move(name));
        auto& p = with<Probe>(o);
        live(o);
        return p;
    }
    void frames(int n) {
        // About a sixtieth of a second: 60 frames come to 1000020 µs, just over one second.
        for (int i = 0; i < n; ++i) rt->step(16667);
    }
};

// A full specialization is an ordinary function, so it needs inline to be defined in a header that
// several tests include.
template <>
inline const char* World::classes_name<Probe>() {
    return "Probe";
}
template <>
inline const char* World::classes_name<RigidBody>() {
    return "RigidBody";
}
template <>
inline const char* World::classes_name<BoxZone>() {
    return "BoxZone";
}
template <>
inline const char* World::classes_name<Button>() {
    return "Button";
}

}  // namespace slog::test
