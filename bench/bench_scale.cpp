// The engine's frame and scene load at 1,000, 10,000 and 100,000 objects of the benchmark
// scene's mix (bench_mix.h), reported per object; and the load of each of the game's scenes.
//
// "Cold" loads go into a fresh runtime (nothing parsed or built yet); "warm" loads replace the
// scene of a runtime that loaded it before. A load lasts until the scene's first physics step
// is done, so the height fields and colliders built there count.
//
//   bench_scale --first-load NAME   one cold load of game scene NAME, the first of the process,
//                                   in microseconds (run it several times and take the median)
//   bench_scale --frames BLOCKS N   N frames of the mix of BLOCKS thousand objects, for profilers
//                                   (callgrind: --toggle-collect='*profile_frames*')
//   bench_scale --loads BLOCKS N    N cold loads of that mix (--toggle-collect='*profile_loads*')
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_mix.h"
#include "host/game_classes.h"
#include "platform/engine/runtime.h"
#include "platform/store/store.h"

namespace slog {
namespace {

namespace fs = std::filesystem;

constexpr int kSizes[] = {1, 10, 100};  // blocks of 1,000 objects

std::string mix_name(int blocks) {
    return "Mix" + std::to_string(blocks) + "k";
}

// The mix scenes, written once per process into a folder of their own.
const fs::path& mix_dir() {
    // Never freed: the exit handler that removes the folder reads it.
    static const fs::path* dir = [] {
        auto* d = new fs::path(fs::temp_directory_path() /
                               ("slog_bench_scale." + std::to_string(getpid())));
        fs::create_directories(*d);
        std::ofstream order(*d / "build_order.txt");
        for (int n : kSizes) {
            order << mix_name(n) << "\n";
            std::ofstream(*d / (mix_name(n) + ".json")) << bench::mix_scene_json(mix_name(n), n);
        }
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(*dir, ec);
        });
        return d;
    }();
    return *dir;
}

struct Setup {
    MemoryStore store;
    std::unique_ptr<Runtime> rt;
};

std::unique_ptr<Setup> make_mix_runtime() {
    auto s = std::make_unique<Setup>();
    Runtime::Config cfg;
    cfg.classes = &bench::bench_classes();
    cfg.store = &s->store;
    cfg.scenes_dir = mix_dir();
    cfg.physics_step_us = 16667;  // one physics step per frame
    s->rt = std::make_unique<Runtime>(cfg);
    return s;
}

std::unique_ptr<Setup> make_game_runtime() {
    auto s = std::make_unique<Setup>();
    Runtime::Config cfg;
    cfg.classes = &all_classes();
    cfg.store = &s->store;
    cfg.scenes_dir = std::string(SLOG_ASSETS) + "/scenes";
    s->rt = std::make_unique<Runtime>(cfg);
    return s;
}

// Loads scene `name` and runs to the end of its first physics step.
bool load(Runtime& rt, const std::string& name, int64_t step_us) {
    int failed = rt.failed_loads();
    rt.load_scene(name);
    rt.step(step_us);
    return rt.failed_loads() == failed && rt.active_scene() && rt.active_scene()->name() == name;
}

void per_object(benchmark::State& state, double objects_per_iteration) {
    state.counters["per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * objects_per_iteration,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Frame(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    auto s = make_mix_runtime();
    if (!load(*s->rt, mix_name(blocks), 16667)) {
        state.SkipWithError("mix scene did not load");
        return;
    }
    for (int i = 0; i < 60; ++i) s->rt->step(16667);  // every toggler under way
    for (auto _ : state) s->rt->step(16667);
    per_object(state, blocks * 1000.0);
}
BENCHMARK(BM_Frame)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_LoadCold(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto s = make_mix_runtime();
        state.ResumeTiming();
        if (!load(*s->rt, mix_name(blocks), 16667)) {
            state.SkipWithError("mix scene did not load");
            return;
        }
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    per_object(state, blocks * 1000.0);
}
BENCHMARK(BM_LoadCold)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The scene loaded again over itself: the old copy unloads within the timed frame.
void BM_LoadWarm(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    auto s = make_mix_runtime();
    if (!load(*s->rt, mix_name(blocks), 16667)) {
        state.SkipWithError("mix scene did not load");
        return;
    }
    for (auto _ : state) load(*s->rt, mix_name(blocks), 16667);
    per_object(state, blocks * 1000.0);
}
BENCHMARK(BM_LoadWarm)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void game_load(benchmark::State& state, const std::string& name, bool warm) {
    std::unique_ptr<Setup> kept;
    if (warm) {
        kept = make_game_runtime();
        if (!load(*kept->rt, name, kPhysicsStepUs)) {
            state.SkipWithError("scene did not load");
            return;
        }
    }
    for (auto _ : state) {
        std::unique_ptr<Setup> s;
        if (!warm) {
            state.PauseTiming();
            s = make_game_runtime();
            state.ResumeTiming();
        }
        if (!load(warm ? *kept->rt : *s->rt, name, kPhysicsStepUs)) {
            state.SkipWithError("scene did not load");
            return;
        }
        if (!warm) {
            state.PauseTiming();
            s.reset();
            state.ResumeTiming();
        }
    }
}

void register_game_loads() {
    auto s = make_game_runtime();
    for (const std::string& name : s->rt->build_order()) {
        benchmark::RegisterBenchmark(("BM_SceneCold/" + name).c_str(), game_load, name, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_SceneWarm/" + name).c_str(), game_load, name, true)
            ->Unit(benchmark::kMillisecond);
    }
}

// Out of line, so that a profiler can collect these alone.
[[gnu::noinline]] void profile_frames(Runtime& rt, int frames) {
    for (int i = 0; i < frames; ++i) rt.step(16667);
}
[[gnu::noinline]] bool profile_loads(int blocks, int loads) {
    for (int i = 0; i < loads; ++i)
        if (!load(*make_mix_runtime()->rt, mix_name(blocks), 16667)) return false;
    return true;
}

int profile(const char* what, int blocks, int count) {
    if (std::strcmp(what, "--loads") == 0) return profile_loads(blocks, count) ? 0 : 1;
    auto s = make_mix_runtime();
    if (!load(*s->rt, mix_name(blocks), 16667)) return 1;
    for (int i = 0; i < 60; ++i) s->rt->step(16667);  // every toggler under way
    profile_frames(*s->rt, count);
    return 0;
}

int first_load(const std::string& name) {
    auto t0 = std::chrono::steady_clock::now();
    auto s = make_game_runtime();
    auto t1 = std::chrono::steady_clock::now();
    if (!load(*s->rt, name, kPhysicsStepUs)) {
        std::fprintf(stderr, "scene %s did not load\n", name.c_str());
        return 1;
    }
    auto t2 = std::chrono::steady_clock::now();
    auto us = [](auto d) { return std::chrono::duration<double, std::micro>(d).count(); };
    std::printf("%s first load: %.0f us (runtime %.0f us)\n", name.c_str(), us(t2 - t1),
                us(t1 - t0));
    return 0;
}

}  // namespace
}  // namespace slog

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--first-load") == 0) return slog::first_load(argv[2]);
    slog::mix_dir();  // written before anything is timed
    if (argc == 4 &&
        (std::strcmp(argv[1], "--frames") == 0 || std::strcmp(argv[1], "--loads") == 0))
        return slog::profile(argv[1], std::atoi(argv[2]), std::atoi(argv[3]));
    slog::register_game_loads();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
