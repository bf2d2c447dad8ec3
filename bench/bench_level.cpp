// One whole mission level, headless: the scene loads, the autopilot drives the route to its end
// and the completion pays. Reports simulated seconds per wall-clock second.
#include <benchmark/benchmark.h>

#include <string>

#include "host/autopilot.h"
#include "host/game_classes.h"
#include "mission/GamePlay1.h"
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
double play_level(int level, TraceSink* sink) {
    MemoryStore store;
    Runtime::Config cfg;
    cfg.classes = &all_classes();
    cfg.store = &store;
    cfg.scenes_dir = std::string(SLOG_ASSETS) + "/scenes";
    cfg.trace = sink;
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

void run(benchmark::State& state, bool traced) {
    NullSink sink;
    double simulated = 0;
    for (auto _ : state)
        simulated += play_level(static_cast<int>(state.range(0)), traced ? &sink : nullptr);
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["sim_s"] = simulated / static_cast<double>(state.iterations());
}

void BM_Level(benchmark::State& state) {
    run(state, false);
}
void BM_LevelTraced(benchmark::State& state) {
    run(state, true);
}

BENCHMARK(BM_Level)->Arg(0)->Arg(5)->Arg(9)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelTraced)->Arg(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace slog

BENCHMARK_MAIN();
