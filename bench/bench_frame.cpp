// Frame cost of the engine on a scene of 1,000 objects, and loading / unloading that scene.
#include <benchmark/benchmark.h>

#include "platform/engine/platform_classes.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_file.h"
#include "platform/physics/physics.h"
#include "platform/store/store.h"

namespace slog {
namespace {

// Adds the frame time to a number and reads a child's position, every frame.
class BenchAdder : public Cloneable<BenchAdder, Behaviour> {
  public:
    static void describe(ClassBuilder<BenchAdder>& b) { b.field("child", &BenchAdder::child); }
    Ref<Object> child;
    double sum = 0;
    float x = 0;
    void update() override {
        sum += runtime().delta_time();
        x += child->position().x;
    }
};

// Loops "wait 0.5 s, toggle a leaf".
class BenchToggler : public Cloneable<BenchToggler, Behaviour> {
  public:
    static void describe(ClassBuilder<BenchToggler>& b) { b.field("leaf", &BenchToggler::leaf); }
    Ref<Object> leaf;
    void start() override { start_sequence(run(), "Toggle"); }
    Seq run() {
        for (;;) {
            co_await wait(0.5);
            leaf->set_active(!leaf->active_self());
        }
    }
};

// Keeps the body moving through the zones, and round again.
class BenchDriver : public Cloneable<BenchDriver, Behaviour> {
  public:
    static void describe(ClassBuilder<BenchDriver>& b) { b.field("speed", &BenchDriver::speed); }
    float speed = 20;
    Vec3 origin;
    void start() override { origin = object().position(); }
    void fixed_update() override {
        object().get<RigidBody>()->velocity = {0, 0, speed};
        if (object().position().z > 212) object().move_to(origin);
    }
};

const ClassRegistry& classes() {
    static ClassRegistry reg = [] {
        ClassRegistry r;
        register_platform_classes(r);
        register_class<BenchAdder>(r, "BenchAdder");
        register_class<BenchToggler>(r, "BenchToggler");
        register_class<BenchDriver>(r, "BenchDriver");
        return r;
    }();
    return reg;
}

struct ZoneCounter : TraceSink {
    long enters = 0;
    void line(std::string_view t) override {
        enters += t.find(" enter ") != std::string_view::npos;
    }
};

std::unique_ptr<Runtime> make(MemoryStore& store, TraceSink* trace = nullptr) {
    Runtime::Config cfg;
    cfg.classes = &classes();
    cfg.store = &store;
    cfg.scenes_dir = SLOG_BENCH_DATA "/scenes";
    cfg.physics_step_us = 16667;  // one physics step per frame
    cfg.trace = trace;
    auto rt = std::make_unique<Runtime>(cfg);
    rt->load_scene(0);
    rt->step(16667);
    return rt;
}

void BM_Frame(benchmark::State& state) {
    MemoryStore store;
    auto rt = make(store);
    if (!rt->active_scene()) {
        state.SkipWithError("frame scene did not load");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) rt->step(16667);
    }
    // items_per_second is frames per second: one frame takes 1e6 / items_per_second µs.
    state.SetItemsProcessed(state.iterations() * 10000);
    state.counters["sequences"] = static_cast<double>(rt->running_sequences());
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

void BM_LoadUnload(benchmark::State& state) {
    MemoryStore store;
    auto rt = make(store);
    for (auto _ : state) {
        rt->load_scene(0);  // the old copy unloads, the file is read and built again
        rt->step(1);
    }
}
BENCHMARK(BM_LoadUnload)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace slog

BENCHMARK_MAIN();
