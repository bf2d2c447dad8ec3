// A trailer level against the mission level of the same number, headless, in one run: each
// loads, the autopilot drives the route and the completion pays. Reports simulated seconds per
// wall-clock second for both and their ratio (the trailer's figure over the mission's).
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "host/autopilot.h"
#include "host/game_classes.h"
#include "mission/GamePlay1.h"
#include "parking/GamePlayparking.h"
#include "platform/engine/runtime.h"
#include "platform/store/store.h"
#include "progress/carried.h"
#include "progress/keys.h"

namespace slog {
namespace {

// Plays `scene` (controller class `cls`) at `level` until the level's flag is written; returns
// simulated seconds.
template <class Controller>
double play(const char* scene, const char* cls, int level) {
    MemoryStore store;
    Runtime::Config cfg;
    cfg.classes = &all_classes();
    cfg.store = &store;
    cfg.scenes_dir = std::string(SLOG_ASSETS) + "/scenes";
    Runtime rt(cfg);
    carried(rt).mission_level = level;
    rt.load_scene(scene);
    rt.step(16667);
    auto* game = dynamic_cast<Controller*>(rt.find_component(cls));
    if (!game) throw std::runtime_error(std::string("no controller in ") + scene);
    Autopilot pilot;
    const std::string flag = level_key(level);
    bool driving = false;
    while (store.get_int(flag) != 1 && rt.time() < 300) {
        // As a player: skip the level 0 flight when offered, drive once the controls show.
        if (game->Skip_L1_Btn->active()) game->L1_Skip();
        driving = driving || game->UI101->active();
        if (driving) pilot.step(rt);
        rt.step(rt.next_frame_us(16667));
    }
    if (store.get_int(flag) != 1) throw std::runtime_error(std::string(scene) + " " + flag);
    return rt.time();
}

void BM_TrailerAgainstMission(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    using clock = std::chrono::steady_clock;
    double mission_sim = 0, trailer_sim = 0, mission_wall = 0, trailer_wall = 0;
    for (auto _ : state) {
        auto a = clock::now();
        mission_sim += play<GamePlay1>("SampleScene", "GamePlay1", level);
        auto b = clock::now();
        trailer_sim += play<GamePlayparking>("TrailerMission", "GamePlayparking", level);
        auto c = clock::now();
        mission_wall += std::chrono::duration<double>(b - a).count();
        trailer_wall += std::chrono::duration<double>(c - b).count();
    }
    double mission_rate = mission_sim / mission_wall, trailer_rate = trailer_sim / trailer_wall;
    state.counters["mission_sim_s_per_wall_s"] = mission_rate;
    state.counters["trailer_sim_s_per_wall_s"] = trailer_rate;
    state.counters["trailer_over_mission"] = trailer_rate / mission_rate;
}

BENCHMARK(BM_TrailerAgainstMission)
    ->Arg(0)
    ->Arg(5)
    ->Arg(9)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace slog

BENCHMARK_MAIN();
