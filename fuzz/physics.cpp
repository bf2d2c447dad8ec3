// The physical world from fuzzed numbers: a terrain, a truck and a crate, driven for 2 s.
//
// The input is text, one value a line: a name and its numbers ("wheelRadius -1e30",
// "roads 0 -80 0 80"); '#' starts a comment, and what a line leaves out keeps the default of a
// sound scene (see kDefaults). The scene is written as the scene loader sees it and `check`ed:
//   - accepted: the loader must take it too, and 2 s of driving must never need the physics'
//     non-finite guard;
//   - refused: the loader must refuse it too; then the sound scene is loaded and the fuzzed
//     numbers are written straight onto its objects, as game code could, and driven: the game
//     clamps what is out of range and may set bodies back, but must not hang or crash.
// A run of one input past SLOG_FUZZ_HANG_SECONDS (default 8) of wall time is a hang: the target
// aborts and libFuzzer keeps the input. SLOG_FUZZ_VERBOSE=1 says what became of each input.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host/game_classes.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_file.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics.h"

namespace slog {
namespace {

using Numbers = std::vector<double>;
using Params = std::map<std::string, Numbers, std::less<>>;

// A sound scene: a hilly terrain with a road, a truck on the road, a crate ahead of it.
const Params kDefaults = {
    {"terrain", {0, 0, 0}},
    {"terrainSize", {200, 200}},
    {"cell", {4}},
    {"height", {3}},
    {"seed", {7}},
    {"tilt", {0, 0}},
    {"roads", {0, -100, 0, 100}},
    {"mud", {10, 20, 5}},
    {"water", {-20, 30, 6}},
    {"truck", {0, 0, -60}},
    {"truckRotation", {0, 0, 0}},
    {"mass", {1500}},
    {"chassis", {2.4, 1.4, 5.6}},
    {"wheelRadius", {0.54}},
    {"suspension", {0.8}},
    {"wheelBase", {3.7}},
    {"track", {2.1}},
    {"stiffness", {20}},
    {"drag", {0.01}},
    {"size", {2, 2, 4}},
    {"acceleration", {6}},
    {"maxSpeed", {16}},
    {"turnRate", {1.2}},
    {"crate", {0, 1, -40}},
    {"crateSize", {1, 1, 1}},
    {"crateMass", {200}},
    {"crateDrag", {0.5}},
    {"crateVelocity", {0, 0, 0}},
    {"throttle", {1}},
    {"steer", {0.3}},
    {"brake", {0}},
};

Params parse(std::string_view text) {
    Params p;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        auto word = [&]() {
            while (!line.empty() && (line[0] == ' ' || line[0] == '\t' || line[0] == '\r'))
                line.remove_prefix(1);
            auto n = std::min(line.find_first_of(" \t\r"), line.size());
            std::string_view w = line.substr(0, n);
            line.remove_prefix(n);
            return w;
        };
        std::string_view name = word();
        if (name.empty() || !kDefaults.count(name)) continue;
        Numbers nums;
        for (auto w = word(); !w.empty() && nums.size() < 64; w = word()) {
            double d = 0;
            auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), d);
            if (ec == std::errc() && ptr == w.data() + w.size()) nums.push_back(d);
        }
        p[std::string(name)] = std::move(nums);
    }
    return p;
}

// A value as given, its missing numbers taken from the default.
Numbers get(const Params& p, const char* name) {
    Numbers d = kDefaults.find(name)->second;
    auto it = p.find(name);
    if (it == p.end()) return d;
    Numbers v = it->second;
    std::string_view n = name;
    if (n == "roads" || n == "mud" || n == "water") return v;  // lists: as long as given
    if (v.size() < d.size()) v.insert(v.end(), d.begin() + static_cast<long>(v.size()), d.end());
    v.resize(d.size());
    return v;
}

Value num(double d) {
    return Value(d);
}
Value list(const Numbers& n, std::size_t from = 0, std::size_t count = ~std::size_t{0}) {
    Value::Array a;
    for (std::size_t i = from; i < n.size() && i - from < count; ++i) a.emplace_back(n[i]);
    return Value(std::move(a));
}
Value groups(const Numbers& n, std::size_t k) {
    Value::Array a;
    for (std::size_t i = 0; i + k <= n.size(); i += k) a.push_back(list(n, i, k));
    return Value(std::move(a));
}

Value component(const char* type, Value::Object fields) {
    return Value(Value::Object{{"type", Value(std::string(type))}, {"fields", Value(fields)}});
}

Value scene_of(const Params& p) {
    Numbers ts = get(p, "terrainSize");
    Value::Object vis{
        {"shape", Value(std::string("terrain"))}, {"size", list({ts[0], 1, ts[1]})},
        {"cell", num(get(p, "cell")[0])},         {"height", num(get(p, "height")[0])},
        {"seed", num(get(p, "seed")[0])},         {"tilt", list(get(p, "tilt"))},
        {"roads", groups(get(p, "roads"), 2)},    {"mud", groups(get(p, "mud"), 3)},
        {"water", groups(get(p, "water"), 3)}};
    Value::Object terrain{{"name", Value(std::string("Ground"))},
                          {"position", list(get(p, "terrain"))},
                          {"visual", Value(std::move(vis))}};
    Value::Object body{
        {"mass", num(get(p, "mass")[0])},
        {"chassis", list(get(p, "chassis"))},
        {"wheelRadius", num(get(p, "wheelRadius")[0])},
        {"suspension", num(get(p, "suspension")[0])},
        {"wheelBase", num(get(p, "wheelBase")[0])},
        {"track", num(get(p, "track")[0])},
        {"stiffness", num(get(p, "stiffness")[0])},
        {"drag", num(get(p, "drag")[0])},
        {"size", list(get(p, "size"))},
    };
    Value::Object drive{{"acceleration", num(get(p, "acceleration")[0])},
                        {"maxSpeed", num(get(p, "maxSpeed")[0])},
                        {"turnRate", num(get(p, "turnRate")[0])}};
    Value::Object truck{
        {"name", Value(std::string("Truck"))},
        {"tag", Value(std::string("Player"))},
        {"position", list(get(p, "truck"))},
        {"rotation", list(get(p, "truckRotation"))},
        {"components", Value(Value::Array{component("RigidBody", std::move(body)),
                                          component("VehicleController", std::move(drive))})}};
    Value::Object crate{
        {"name", Value(std::string("Crate"))},
        {"position", list(get(p, "crate"))},
        {"components",
         Value(Value::Array{component("RigidBody", {{"size", list(get(p, "crateSize"))},
                                                    {"mass", num(get(p, "crateMass")[0])},
                                                    {"drag", num(get(p, "crateDrag")[0])}})})}};
    return Value(Value::Object{
        {"name", Value(std::string("Physics"))},
        {"objects", Value(Value::Array{Value(std::move(terrain)), Value(std::move(truck)),
                                       Value(std::move(crate))})}});
}

// A double as game code would hold it in a float: past the float's range, its largest.
float to_float(double d) {
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(d > kMax ? kMax : d < -kMax ? -kMax : d);
}
Vec3 vec(const Numbers& n) {
    return {to_float(n[0]), to_float(n[1]), to_float(n[2])};
}

// The fuzzed numbers written onto the sound scene's objects, as game code could write them.
void force(Runtime& rt, const Params& p, const Value& fuzzed_scene) {
    Object* ground = rt.find("Ground");
    Object* truck = rt.find("Truck");
    Object* crate = rt.find("Crate");
    if (!ground || !truck || !crate) __builtin_trap();
    const Value& objects = *fuzzed_scene.find("objects");
    ground->set_visual(Value(Value::Object{{"visual", *objects.as_array()[0].find("visual")}}));
    ground->set_position(vec(get(p, "terrain")));
    Numbers r = get(p, "truckRotation");
    truck->set_position(vec(get(p, "truck")));
    truck->set_rotation(Quat::euler(to_float(r[0]), to_float(r[1]), to_float(r[2])));
    auto& b = *truck->get<RigidBody>();
    b.mass = to_float(get(p, "mass")[0]);
    b.chassis = vec(get(p, "chassis"));
    b.wheel_radius = to_float(get(p, "wheelRadius")[0]);
    b.suspension = to_float(get(p, "suspension")[0]);
    b.wheel_base = to_float(get(p, "wheelBase")[0]);
    b.track = to_float(get(p, "track")[0]);
    b.stiffness = to_float(get(p, "stiffness")[0]);
    b.size = vec(get(p, "size"));
    b.set_drag(to_float(get(p, "drag")[0]));
    auto& v = *truck->get<VehicleController>();
    v.acceleration = to_float(get(p, "acceleration")[0]);
    v.max_speed = to_float(get(p, "maxSpeed")[0]);
    v.turn_rate = to_float(get(p, "turnRate")[0]);
    crate->set_position(vec(get(p, "crate")));
    auto& c = *crate->get<RigidBody>();
    c.size = vec(get(p, "crateSize"));
    c.mass = to_float(get(p, "crateMass")[0]);
    c.set_drag(to_float(get(p, "crateDrag")[0]));
}

// Aborts the process when one input runs past its time: a hang.
class Watchdog {
  public:
    Watchdog() {
        if (const char* s = std::getenv("SLOG_FUZZ_HANG_SECONDS")) limit_ = std::atof(s);
        std::thread([this] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                int64_t began = began_.load();
                if (began && now() - began > static_cast<int64_t>(limit_ * 1e6)) {
                    std::fprintf(stderr, "fuzz physics: one input ran past %g s: a hang\n", limit_);
                    std::abort();
                }
            }
        }).detach();
    }
    void begin() { began_ = now(); }
    void end() { began_ = 0; }

  private:
    static int64_t now() {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    double limit_ = 8;
    std::atomic<int64_t> began_{0};
};

}  // namespace
}  // namespace slog

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace slog;
    static Watchdog watchdog;
    Params p = parse(std::string_view(reinterpret_cast<const char*>(data), size));
    Value doc = scene_of(p);
    auto problems = check_scene(all_classes(), doc, "physics.json", "");
    bool accepted = problems.empty();
    static const bool verbose = std::getenv("SLOG_FUZZ_VERBOSE") != nullptr;
    if (verbose)
        for (auto& problem : problems) std::fprintf(stderr, "check: %s\n", problem.c_str());

    watchdog.begin();
    MemoryStore store;
    Runtime::Config cfg;
    cfg.classes = &all_classes();
    cfg.store = &store;
    cfg.build_order = {"Physics"};
    Runtime rt(cfg);
    std::unique_ptr<Scene> scene;
    try {
        scene = build_scene(rt, doc, "physics.json", 0);
    } catch (const SceneError&) {
    }
    if (accepted != (scene != nullptr)) __builtin_trap();  // the game and `check` disagree
    if (!accepted) scene = build_scene(rt, scene_of({}), "physics.json", 0);
    rt.activate_scene(std::move(scene));
    if (!accepted) force(rt, p, doc);
    // The player's input is always within -1..1; a crate that game code pushes is pushed at a
    // speed a scene could give it (anything at all in the refused path).
    auto axis = [](double v) { return std::isfinite(v) ? std::clamp(v, -1.0, 1.0) : 0.0; };
    Input& in = rt.input();
    in.throttle = static_cast<float>(axis(get(p, "throttle")[0]));
    in.steer = static_cast<float>(axis(get(p, "steer")[0]));
    in.brake = get(p, "brake")[0] > 0.5;
    Numbers cv = get(p, "crateVelocity");
    for (double& c : cv)
        if (accepted) c = std::isfinite(c) ? std::clamp(c, -100.0, 100.0) : 0.0;
    rt.find("Crate")->get<RigidBody>()->velocity = vec(cv);
    rt.run_for(2.0);
    watchdog.end();
    if (verbose) {
        Vec3 t = rt.find("Truck")->position();
        std::fprintf(stderr, "%s; truck at %g %g %g; set back: %zu not finite, %zu fell off\n",
                     accepted ? "accepted" : "refused, driven with the numbers forced in", t.x, t.y,
                     t.z, rt.physics().non_finite_count(), rt.physics().fell_off_count());
    }
    // A scene `check` accepts never drives its bodies past finite numbers.
    if (accepted && rt.physics().non_finite_count() != 0) __builtin_trap();
    return 0;
}
