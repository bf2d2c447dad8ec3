// The main-thread cost of a frame that drains 100 queued SDK callbacks (each a banner load
// answer for the manager-style handler: post, then run on the main thread), beside an empty
// frame on the same runtime. Compare the two figures of one run; the machines are shared.
#include <benchmark/benchmark.h>

#include "platform/ads/stand_ins.h"
#include "platform/engine/platform_classes.h"
#include "platform/engine/runtime.h"
#include "platform/store/store.h"

namespace slog {
namespace {

struct World {
    ClassRegistry classes;
    MemoryStore store;
    std::unique_ptr<Runtime> rt;
    std::vector<std::shared_ptr<ads::BannerView>> views;
    int handled = 0;
    World() {
        register_platform_classes(classes);
        Runtime::Config cfg;
        cfg.classes = &classes;
        cfg.store = &store;
        cfg.build_order = {"Bench"};
        rt = std::make_unique<Runtime>(cfg);
        rt->activate_scene(rt->make_scene("Bench", 0));
        Runtime* r = rt.get();
        for (int i = 0; i < 100; ++i) {
            auto v = rt->ads_sdk().create_banner("bench-" + std::to_string(i),
                                                 ads::AdSize::Banner(), ads::AdPosition::Top);
            v->loaded.set([this, r] { r->post([this] { ++handled; }); });
            views.push_back(v);
        }
    }
    // 100 answers due at the next frame.
    void queue_answers() {
        for (auto& v : views) v->load({});
    }
};

void BM_EmptyFrame(benchmark::State& state) {
    World w;
    for (auto _ : state) w.rt->step(16667);
}
BENCHMARK(BM_EmptyFrame);

void BM_FrameDraining100SdkCallbacks(benchmark::State& state) {
    World w;
    w.rt->ads_stand_in().world().fill["banner"] = {true, 1};
    for (auto _ : state) {
        state.PauseTiming();
        w.queue_answers();
        state.ResumeTiming();
        w.rt->step(16667);  // waits for the SDK thread to deliver, then drains
    }
    if (w.handled != 100 * static_cast<int>(state.iterations()))
        state.SkipWithError("callbacks lost");
}
BENCHMARK(BM_FrameDraining100SdkCallbacks);

}  // namespace
}  // namespace slog

BENCHMARK_MAIN();
