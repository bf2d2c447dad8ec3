// One whole mission level, headless: the scene loads, the autopilot drives the route to its end
// and the completion pays. Reports simulated seconds per wall-clock second.
#include <benchmark/benchmark.h>

#include <string>

#include "host/autopilot.h"
#include "host/game_classes.h"
#include "mission/GamePlay1.h"
#include "platform/engine/load_cache.h"
#include "platform/engine/runtime.h"
#include "platform/store/store.h"
#include "progress/carried.h"
#include "progress/keys.h"

namespace slog {
namespace {

struct NullSink : TraceSink {
    void line(std::string_view) override {}
};

// Plays level `level` from its scene start until the reward is written; returns simulated s.
// With `cache`, the scene file and its terrain come as a runner's later launches get them.
double play_level(int level, TraceSink* sink, LoadCache* cache = nullptr) {
    MemoryStore store;
    Runtime::Config cfg;
    cfg.classes = &all_classes();
    cfg.store = &store;
    cfg.scenes_dir = std::string(SLOG_ASSETS) + "/scenes";
    cfg.trace = sink;
    cfg.load_cache = cache;
    Runtime rt(cfg);
    carried(rt).mission_level = level;
    rt.load_scene("SampleScene");
    rt.step(16667);
    auto& game = dynamic_cast<GamePlay1&>(*rt.find_component("GamePlay1"));
    Autopilot pilot;
    const std::string flag = level_key(level);
    bool driving = false;
    while (store.get_int(flag) != 1 && rt.time() < 300) {
        // As a player: skip the level 0 flight when offered, drive once the controls show.
        if (game.Skip_L1_Btn->active()) game.L1_Skip();
        driving = driving || game.UI101->active();
        if (driving) pilot.step(rt);
        rt.step(rt.next_frame_us(16667));
    }
    if (store.get_int(flag) != 1) throw std::runtime_error("level " + flag + " was not won");
    return rt.time();
}

void run(benchmark::State& state, bool traced, bool warm = false) {
    NullSink sink;
    LoadCache cache;
    // Warm: the first play fills the cache outside the timing, as a runner's first launch would.
    if (warm) play_level(static_cast<int>(state.range(0)), nullptr, &cache);
    double simulated = 0;
    for (auto _ : state)
        simulated += play_level(static_cast<int>(state.range(0)), traced ? &sink : nullptr,
                                warm ? &cache : nullptr);
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["sim_s"] = simulated / static_cast<double>(state.iterations());
}

void BM_Level(benchmark::State& state) {
    run(state, false);
}
void BM_LevelTraced(benchmark::State& state) {
    run(state, true);
}
// The same level played again in one process, its scene and terrain from the runner's cache.
void BM_LevelWarm(benchmark::State& state) {
    run(state, false, true);
}

BENCHMARK(BM_Level)->Arg(0)->Arg(5)->Arg(9)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelWarm)->Arg(0)->Arg(5)->Arg(9)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelTraced)->Arg(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace slog

BENCHMARK_MAIN();
