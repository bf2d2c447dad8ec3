// The ranges of physical and terrain values: what a scene file may hold (the loader and `check`
// refuse the rest in the same words), what game code gets when it sets a value out of range, and
// the values that once hung the physics or blew it up.
#include <cmath>
#include <limits>

#include "physics/fixture.h"
#include "platform/engine/scene_file.h"

namespace slog::test {
namespace {

// A terrain, a truck on it and its chase camera. Each case puts its own numbers in.
struct SceneCase {
    const char* truck;    // the truck's RigidBody fields
    const char* terrain;  // the terrain's visual keys besides its shape
    const char* message;  // part of the problem
    const char* extra = "";
};

std::string scene(const SceneCase& c) {
    return std::string(R"({"name": "A", "objects": [
        {"name": "Ground", "visual": {"shape": "terrain", )") +
           c.terrain + R"(}},
        {"name": "Truck", "tag": "Player", "components": [
            {"type": "RigidBody", "fields": {)" +
           c.truck + R"(}}, {"type": "VehicleController"}]})" + c.extra + "]}";
}

constexpr const char* kTerrain = R"("size": [200, 1, 200], "cell": 4, "height": 2, "seed": 3)";
constexpr const char* kTruck = R"("drag": 0.01)";

// Each input that hung the game, blew up its physics, upset the truck or ran undefined
// conversions, and what the loader and `check` now say of it.
TEST(Ranges, OutOfRangeSceneValuesAreRefusedByTheLoaderAndCheckAlike) {
    const SceneCase cases[] = {
        {R"("wheelRadius": -1e30)", kTerrain,
         "A.json: object 'Truck': field RigidBody.wheelRadius: -1e+30 m is out of range: from "
         "0.1 to 2 m"},
        {R"("wheelRadius": 1e30)", kTerrain,
         "field RigidBody.wheelRadius: 1e+30 m is out of range"},
        {R"("wheelRadius": 0)", kTerrain, "field RigidBody.wheelRadius: 0 m is out of range"},
        {R"("suspension": -1e30)", kTerrain,
         "field RigidBody.suspension: -1e+30 m is out of range: from 0.05 to 2 m"},
        {R"("suspension": 1e30)", kTerrain, "field RigidBody.suspension: 1e+30 m is out of range"},
        {R"("mass": 1e20)", kTerrain,
         "field RigidBody.mass: 1e+20 kg is out of range: from 100 to 100000 kg"},
        {R"("chassis": [2.4, 0, 5.6])", kTerrain,
         "field RigidBody.chassis: y 0 m is out of range: from 0.2 to 20 m"},
        {R"("chassis": [-2.4, 1.4, 5.6])", kTerrain, "field RigidBody.chassis: x -2.4 m is out"},
        {R"("track": 0)", kTerrain, "field RigidBody.track: 0 m is out of range: from 0.5 to 6 m"},
        {R"("stiffness": 1e6)", kTerrain,
         "field RigidBody.stiffness: 1000000 1/s² is out of range: from 5 to 200 1/s²"},
        {R"("drag": -1)", kTerrain, "field RigidBody.drag: -1 1/s is out of range"},
        {kTruck, R"("size": [16777217, 1, 16777217], "cell": 4)",
         "A.json: object 'Ground': visual: \"size\" x 16777217 m is out of range: from 1 to "
         "100000 m"},
        {kTruck, R"("size": [100000, 1, 100000], "cell": 1)",
         "visual: a terrain of 100001 x 100001 samples (10000200001) is past the bound of 4097 "
         "along a side and 1048576 in all"},
        {kTruck, R"("size": [4000, 1, 2000], "cell": 1)",
         "visual: a terrain of 4001 x 2001 samples (8006001) is past the bound"},
        {kTruck, R"("size": [3e38, 1, 200])",
         "object 'Ground': visual: \"size\" x 3e+38 m is out of range: from 1 to 100000 m"},
        {kTruck, R"("size": [0, 1, 0])", "visual: \"size\" x 0 m is out of range"},
        {kTruck, R"("size": [200, 1, -200])", "visual: \"size\" z -200 m is out of range"},
        {kTruck, R"("size": [200, 1, 200], "seed": 1e30)",
         "visual: \"seed\" 1e+30 is out of range: a whole number from 0 to 2147483647"},
        {kTruck, R"("size": [200, 1, 200], "cell": 0.5)",
         "visual: \"cell\" 0.5 m is out of range: from 1 to 64 m"},
        {kTruck, R"("size": [200, 1, 200], "tilt": [0, 3])",
         "visual: \"tilt\" 3 m/m is out of range: from -1 to 1 m/m"},
        {kTruck, R"("size": [200, 1, 200], "mud": [[0, 0, 5], [1e30, 0, 5]])",
         "visual: \"mud\" [1] x 1e+30 m is out of range"},
        // Few samples but many roads: the work is their product.
        {kTruck, R"("size": [4000, 1, 4000], "cell": 4, "roads": [[0, -2000], [0, -1500],
            [0, -1000], [0, -500], [0, 0], [0, 500], [0, 1000], [0, 1500], [0, 1800], [0, 2000]])",
         "visual: 1002001 samples x 9 road segments and discs is 9018009, past the bound of "
         "8388608"},
        {kTruck, kTerrain, "object 'Far': \"position\" x 1e+30 m is out of range",
         R"(, {"name": "Far", "position": [1e30, 0, 0]})"},
        {kTruck, kTerrain,
         "object 'Cam': field ChaseCamera.distance: -5 m is out of range: from 0 to 100 m",
         R"(, {"name": "Cam", "components": [{"type": "ChaseCamera", "fields": {"distance": -5}}]})"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.message);
        SceneDir dir(Files{{"A", scene(c)}});
        auto problems = check_scene_file(registry(), dir.dir / "A.json");
        ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "none" : problems[0]);
        EXPECT_NE(problems[0].find(c.message), std::string::npos) << problems[0];
        World w(dir.dir);
        w.rt->load_scene(0);
        w.frames(1);
        EXPECT_EQ(w.rt->active_scene(), nullptr);  // refused as any broken scene is
        auto errors = w.trace.grep("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(problems[0]), std::string::npos) << errors[0];
    }
    // The same scene with sound numbers loads, its truck on the ground.
    SceneDir dir(Files{{"A", scene({kTruck, kTerrain, ""})}});
    EXPECT_TRUE(check_scene_file(registry(), dir.dir / "A.json").empty());
}

// Every field with a range refuses the numbers just past either end and takes both ends, and
// the class's own default lies inside it.
TEST(Ranges, EveryRangedFieldTakesItsEndsAndRefusesPastThem) {
    int ranged = 0;
    for (auto& [name, desc] : registry().all()) {
        auto fresh = desc->create();
        for (auto& f : desc->fields) {
            if (!f.range) continue;
            ++ranged;
            SCOPED_TRACE(f.label);
            std::string shown = f.show(*fresh);
            auto is_point = shown.starts_with("[");
            auto value = [&](double v) {
                std::string n = fmt_num(v);
                std::string one = is_point ? "[" + n + ", " + n + ", " + n + "]" : n;
                // Route points are a list of points.
                return f.label == "Route.points" ? "[" + one + "]" : one;
            };
            const Range& r = *f.range;
            double step = std::max(1e-3, std::abs(r.hi - r.lo) * 1e-3);
            for (auto [v, ok] : {std::pair{r.lo, true},
                                 {r.hi, true},
                                 {r.lo - step, false},
                                 {r.hi + step, false}}) {
                auto c = desc->create();
                MemoryStore store;
                Lines trace;
                Runtime rt(config(store, trace));
                std::string json = R"({"name": "A", "objects": [{"name": "O", "components": [
                    {"type": ")" + name +
                                   R"(", "fields": {")" + f.name + "\": " + value(v) + "}}]}]}";
                if (ok) {
                    EXPECT_NO_THROW(build_scene(rt, parse_json(json, "A.json"), "A.json", 0))
                        << json;
                } else {
                    try {
                        build_scene(rt, parse_json(json, "A.json"), "A.json", 0);
                        ADD_FAILURE() << "accepted " << json;
                    } catch (const SceneError& e) {
                        EXPECT_NE(std::string(e.what()).find("field " + f.label + ": "),
                                  std::string::npos)
                            << e.what();
                        EXPECT_NE(std::string(e.what()).find(r.text()), std::string::npos)
                            << e.what();
                    }
                }
            }
            // The default, shown as the scene listing shows it, lies in range.
            std::string json = R"({"name": "A", "objects": [{"name": "O", "components": [
                {"type": ")" + name +
                               R"(", "fields": {")" + f.name +
                               "\": " + (f.label == "Route.points" ? "[]" : shown) + "}}]}]}";
            MemoryStore store;
            Lines trace;
            Runtime rt(config(store, trace));
            EXPECT_NO_THROW(build_scene(rt, parse_json(json, "A.json"), "A.json", 0)) << json;
        }
    }
    EXPECT_GE(ranged, 25);  // the body, zone, vehicle, camera, mover, route and hitch numbers
}

// Game code's values out of range: one error line each, the nearest value in range, and the
// operation goes on (its trace line shows the value it took).
TEST(Ranges, ValuesGameCodeSetsOutOfRangeAreClampedWithAnErrorLine) {
    PhysWorld w;
    Object& t = w.truck({0, 0, 0});
    w.body(t).set_drag(1000);
    EXPECT_EQ(w.body(t).drag(), 100);
    EXPECT_TRUE(w.trace.has("drag Test:Truck 100"));
    Object& cam = w.add("Cam");
    auto& chase = static_cast<ChaseCamera&>(w.rt->add_component(cam, "ChaseCamera"));
    w.live(cam);
    chase.set(-4, 1e9f);
    EXPECT_EQ(chase.distance(), 0);
    EXPECT_EQ(chase.height(), 50);
    EXPECT_TRUE(w.trace.has("chasecam Test:Cam 0 50"));
    Object& bus = w.add("Bus");
    auto& mover = static_cast<WaypointMover&>(w.rt->add_component(bus, "WaypointMover"));
    w.live(bus);
    mover.set_speed(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(mover.speed(), 0);
    EXPECT_EQ(w.trace.grep("error"),
              (std::vector<std::string>{
                  "error Test:Truck RigidBody.drag: 1000 1/s is out of range: from 0 to 100 1/s; "
                  "set to 100",
                  "error Test:Cam ChaseCamera.distance: -4 m is out of range: from 0 to 100 m; "
                  "set to 0",
                  "error Test:Cam ChaseCamera.height: 1000000000 m is out of range: from -20 to 50 "
                  "m; "
                  "set to 50",
                  "error Test:Bus WaypointMover.speed: nan m/s is out of range: from 0 to 100 "
                  "m/s; set to 0"}));
    // Values the game sets itself are all in range.
    for (float d : {0.01f, 0.5f, 1.2f, 3.0f, 4.0f, 10.0f}) w.body(t).set_drag(d);
    chase.set(16, 4);
    EXPECT_EQ(w.trace.grep("error").size(), 4u);
}

// The faults' values written straight onto the components by code, bypassing the loader: the
// physics takes each into range (one error line), and the truck drives on its hills, upright,
// with no state gone wrong. Before, each hung a step, gave NaN within 3 s or upset the truck.
TEST(Ranges, FaultValuesSetByCodeAreClampedAndTheTruckDrivesOn) {
    struct Case {
        const char* field;
        void (*set)(RigidBody&, VehicleController&);
    } cases[] = {
        {"RigidBody.wheelRadius",
         [](RigidBody& b, VehicleController&) { b.wheel_radius = -1e30f; }},
        {"RigidBody.wheelRadius", [](RigidBody& b, VehicleController&) { b.wheel_radius = 1e30f; }},
        {"RigidBody.wheelRadius", [](RigidBody& b, VehicleController&) { b.wheel_radius = 0; }},
        {"RigidBody.suspension", [](RigidBody& b, VehicleController&) { b.suspension = -1e30f; }},
        {"RigidBody.suspension", [](RigidBody& b, VehicleController&) { b.suspension = 1e30f; }},
        {"RigidBody.mass", [](RigidBody& b, VehicleController&) { b.mass = 1e20f; }},
        {"RigidBody.chassis", [](RigidBody& b, VehicleController&) { b.chassis.y = 0; }},
        {"RigidBody.chassis", [](RigidBody& b, VehicleController&) { b.chassis.x = -2; }},
        {"RigidBody.track", [](RigidBody& b, VehicleController&) { b.track = 0; }},
        {"RigidBody.stiffness", [](RigidBody& b, VehicleController&) { b.stiffness = 1e6f; }},
        {"VehicleController.acceleration",
         [](RigidBody&, VehicleController& v) { v.acceleration = 1e9f; }},
        {"VehicleController.maxSpeed", [](RigidBody&, VehicleController& v) { v.max_speed = 0; }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.field);
        PhysWorld w;
        w.terrain(terrain_visual(300, 3));
        Object& t = w.truck({0, 0, -60});
        c.set(w.body(t), *t.get<VehicleController>());
        w.run(4, 1);
        auto errors = w.trace.grep("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(std::string("Test:Truck ") + c.field + ": "), std::string::npos)
            << errors[0];
        Vec3 p = t.position();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_GT(p.z, -59.0f);  // it went somewhere
        EXPECT_GT(w.body(t).up.y, 0.9f);
        EXPECT_GE(w.body(t).wheels_on_ground(), 3);
        EXPECT_EQ(w.rt->physics().non_finite_count(), 0u);
    }
}

}  // namespace
}  // namespace slog::test
