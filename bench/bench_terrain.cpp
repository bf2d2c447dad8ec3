// Building a terrain's height field: the largest that `check` accepts (every sample, and the most
// road segments or mud discs the work bound allows, laid where each costs the most), beside the
// largest terrain of the game's own scenes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench_values.h"
#include "platform/engine/scene_file.h"
#include "platform/terrain/terrain.h"

namespace slog {
namespace {

using bench::numbers;

// 1024 x 1024 samples, 4 m apart: the bound on samples. The work bound leaves 8 tests a sample:
// `roads` zigzags corner to corner (no sample is ever far from a segment's box), or `discs`
// spreads patches over the field.
Value largest(bool roads) {
    constexpr double kCell = 4, kSize = 1023 * kCell;
    auto items = static_cast<int>(kMaxTerrainWork / kMaxTerrainSamples);
    Value::Object v{{"shape", Value(std::string("terrain"))},
                    {"size", numbers({kSize, 1, kSize})},
                    {"cell", Value(kCell)},
                    {"height", Value(6.0)},
                    {"seed", Value(7.0)}};
    Value::Array list;
    if (roads) {
        for (int i = 0; i <= items; ++i)
            list.push_back(numbers({(i % 2 ? 0.5 : -0.5) * kSize, (i % 2 ? 0.5 : -0.5) * kSize}));
        v["roads"] = Value(std::move(list));
    } else {
        for (int i = 0; i < items; ++i)
            list.push_back(numbers({std::cos(i) * kSize * 0.3, std::sin(i) * kSize * 0.3, 40}));
        v["mud"] = Value(std::move(list));
    }
    return Value(std::move(v));
}

void build(benchmark::State& state, const Value& vis) {
    auto problems = check_terrain(vis);
    if (!problems.empty()) {
        state.SkipWithError(problems[0].c_str());
        return;
    }
    HeightField f;
    for (auto _ : state) {
        f = build_height_field({}, vis);
        benchmark::DoNotOptimize(f.heights.data());
    }
    state.counters["samples"] = static_cast<double>(f.nx) * f.nz;
}

void BM_LargestAcceptedTerrainRoads(benchmark::State& state) {
    build(state, largest(true));
}
BENCHMARK(BM_LargestAcceptedTerrainRoads)->Unit(benchmark::kMillisecond);

void BM_LargestAcceptedTerrainMud(benchmark::State& state) {
    build(state, largest(false));
}
BENCHMARK(BM_LargestAcceptedTerrainMud)->Unit(benchmark::kMillisecond);

// The baseline: the terrain of the game's scenes with the most samples x (segments + discs).
void BM_LargestGameTerrain(benchmark::State& state) {
    const Value* best = nullptr;
    double best_work = -1;
    std::vector<Value> docs;
    for (const char* scene : {"SampleScene", "TrailerMission", "ParkingMode"})
        docs.push_back(
            read_json_file(std::string(SLOG_BENCH_DATA) + "/../assets/scenes/" + scene + ".json"));
    auto walk = [&](auto&& self, const Value& o) -> void {
        if (const Value* vis = o.find("visual"); vis && vis->find("shape") &&
                                                 vis->find("shape")->is_string() &&
                                                 vis->find("shape")->as_string() == "terrain") {
            HeightField f = build_height_field({}, *vis);
            double items = static_cast<double>(f.mud.size() + f.water.size());
            for (auto& line : f.roads) items += static_cast<double>(line.size() - 1);
            double work = static_cast<double>(f.nx) * f.nz * (1 + items);
            if (work > best_work) best_work = work, best = vis;
        }
        if (const Value* ch = o.find("children"); ch && ch->is_array())
            for (auto& c : ch->as_array()) self(self, c);
    };
    for (auto& doc : docs)
        for (const char* key : {"objects", "templates"})
            if (const Value* list = doc.find(key); list && list->is_array())
                for (auto& o : list->as_array()) walk(walk, o);
    if (!best) {
        state.SkipWithError("no terrain in the game's scenes");
        return;
    }
    build(state, *best);
}
BENCHMARK(BM_LargestGameTerrain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace slog

BENCHMARK_MAIN();
