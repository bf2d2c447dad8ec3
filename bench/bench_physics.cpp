// The physical world's step: mission level 4 (its truck driving on the height field among the
// level's colliders), and the synthetic vehicle world that outside yardsticks share.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench_values.h"
#include "host/game_classes.h"
#include "platform/engine/runtime.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics.h"
#include "platform/store/store.h"
#include "progress/carried.h"

namespace slog {
namespace {

using bench::numbers;

// One physics step of mission level 4 with its truck at full throttle along the road.
void BM_Level4Step(benchmark::State& state) {
    MemoryStore store;
    Runtime::Config cfg;
    cfg.classes = &all_classes();
    cfg.store = &store;
    cfg.scenes_dir = std::string(SLOG_ASSETS) + "/scenes";
    Runtime rt(cfg);
    carried(rt).mission_level = 3;
    rt.load_scene("SampleScene");
    rt.run_for(2);
    Object* truck = nullptr;
    rt.for_each_live([&](Object& o) {
        if (!truck && o.active() && o.compare_tag("Player") && o.get<RigidBody>()) truck = &o;
    });
    if (!truck) {
        state.SkipWithError("no truck");
        return;
    }
    auto& body = *truck->get<RigidBody>();
    Vec3 start = truck->position();
    Quat heading = truck->rotation();
    body.drive.engine_force = body.mass * 3;
    body.set_drag(0.01f);
    int n = 0;
    for (auto _ : state) {
        rt.physics().step(rt, 0.02f);
        if (++n == 1500) {  // 30 s along the road, then back to the start
            n = 0;
            truck->move_to(start);
            truck->set_rotation(heading);
        }
    }
    state.counters["statics"] = static_cast<double>(rt.physics().static_count());
}
BENCHMARK(BM_Level4Step)->Unit(benchmark::kMicrosecond);

// A 257 x 257 field of 2 m cells, heights 3 sin(0.05 i) cos(0.04 j), 50 static 2 m boxes sunk
// 0.7 m, one 1,500 kg truck (chassis 2.4 x 1.2 x 5 m, wheels of radius 0.5 on a 1.2 m
// suspension) under a steady engine force of 3,000 N, steering 0.2 sin(0.01 step), 50 steps a
// second.
void vehicle_world(benchmark::State& state, bool trailer) {
    Runtime::Config cfg;
    MemoryStore store;
    cfg.classes = &all_classes();
    cfg.store = &store;
    cfg.build_order = {"Bench"};
    Runtime rt(cfg);
    rt.activate_scene(rt.make_scene("Bench", 0));
    Scene& s = *rt.active_scene();
    constexpr int kN = 257;
    constexpr float kCell = 2;
    auto h = [](int i, int j) { return 3 * std::sin(0.05 * i) * std::cos(0.04 * j); };
    Value::Array heights;
    heights.reserve(kN * kN);
    for (int j = 0; j < kN; ++j)
        for (int i = 0; i < kN; ++i) heights.emplace_back(h(i, j));
    Object& ground = s.create("Ground");
    float half = (kN - 1) * kCell * 0.5f;
    ground.set_local_position({half, 0, half});  // sample (i, j) at (2 i, 2 j)
    ground.set_visual(Value(Value::Object{
        {"visual", Value(Value::Object{{"shape", Value(std::string("terrain"))},
                                       {"size", numbers({(kN - 1) * kCell, 1, (kN - 1) * kCell})},
                                       {"cell", Value(static_cast<double>(kCell))},
                                       {"heights", Value(std::move(heights))}})}}));
    rt.make_live(ground);
    for (int b = 0; b < 50; ++b) {
        int i = 20 + (b * 37) % 217, j = 20 + (b * 53) % 217;
        Object& box = s.create("Box" + std::to_string(b));
        box.set_local_position({i * kCell, static_cast<float>(h(i, j)) + 1 - 0.7f, j * kCell});
        box.set_visual(
            Value(Value::Object{{"visual", Value(Value::Object{{"shape", Value(std::string("box"))},
                                                               {"size", numbers({2, 2, 2})}})}}));
        rt.make_live(box);
    }
    auto add_vehicle = [&](std::string name, Vec3 at) -> RigidBody& {
        Object& o = s.create(std::move(name));
        o.set_local_position(at);
        auto& b = static_cast<RigidBody&>(rt.add_component(o, "RigidBody"));
        b.wheeled = true;
        b.mass = 1500;
        b.chassis = {2.4f, 1.2f, 5};
        b.wheel_radius = 0.5f;
        b.suspension = 1.2f;
        b.wheel_base = 3.6f;
        b.track = 2.0f;
        rt.make_live(o);
        return b;
    };
    Vec3 start{half, static_cast<float>(h(128, 128)), half};
    RigidBody& truck = add_vehicle("Truck", start);
    RigidBody* towed = nullptr;
    if (trailer) {
        towed = &add_vehicle("Trailer", start - Vec3{0, 0, 6.4f});
        towed->hitch = truck.object().ref();
    }
    rt.physics().step(rt, 0.02f);
    long step = 0, touching = 0;
    for (auto _ : state) {
        truck.drive.engine_force = 3000;
        truck.drive.steer = 0.2f * static_cast<float>(std::sin(0.01 * step));
        rt.physics().step(rt, 0.02f);
        touching += truck.wheels_on_ground();
        if (++step % 1500 == 0) {  // 30 s of driving, then back to the middle
            for (RigidBody* b : {&truck, towed}) {
                if (!b) continue;
                b->object().move_to(b == towed ? start - Vec3{0, 0, 6.4f} : start);
                b->object().set_rotation({});
                b->velocity = {};
            }
        }
    }
    state.counters["wheels_on_ground"] = static_cast<double>(touching) / std::max(step, 1L);
}

void BM_Vehicle(benchmark::State& state) {
    vehicle_world(state, false);
}
void BM_VehicleTrailer(benchmark::State& state) {
    vehicle_world(state, true);
}
BENCHMARK(BM_Vehicle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleTrailer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace slog

BENCHMARK_MAIN();
