// Frame cost of the engine on a scene of 1,000 objects, and loading / unloading that scene.
#include <benchmark/benchmark.h>

#include "bench_mix.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_file.h"
#include "platform/physics/physics.h"
#include "platform/store/store.h"

namespace slog {
namespace {

struct ZoneCounter : TraceSink {
    long enters = 0;
    void line(std::string_view t) override {
        enters += t.find(" enter ") != std::string_view::npos;
    }
};

std::unique_ptr<Runtime> make(MemoryStore& store, TraceSink* trace = nullptr) {
    Runtime::Config cfg;
    cfg.classes = &bench::bench_classes();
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
