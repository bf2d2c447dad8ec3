#pragma once
// A runtime with terrain, scenery and trucks built in code, and helpers to drive them.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/fixture.h"
#include "platform/terrain/terrain.h"

namespace slog::test {

inline Value num_list(std::initializer_list<double> xs) {
    Value::Array a;
    for (double x : xs) a.emplace_back(x);
    return Value(std::move(a));
}

inline Value visual(Value::Object fields) {
    return Value(Value::Object{{"visual", Value(std::move(fields))}});
}

// Visual data of a terrain: `size` x `size` metres, hills of `height`, a road along z at x = 0.
inline Value terrain_visual(double size, double height, double cell = 4, bool road = true) {
    Value::Object v{{"shape", Value(std::string("terrain"))},
                    {"size", num_list({size, 1, size})},
                    {"cell", Value(cell)},
                    {"height", Value(height)},
                    {"seed", Value(3.0)}};
    if (road) {
        Value::Array pts;
        for (double z = -size / 2; z <= size / 2; z += 20) pts.push_back(num_list({0, z}));
        v["roads"] = Value(std::move(pts));
    }
    return visual(std::move(v));
}

struct PhysWorld : World {
    using World::World;
    Object& terrain(Value vis, Vec3 at = {}) {
        Object& t = add("Ground");
        t.set_local_position(at);
        t.set_visual(std::move(vis));
        live(t);
        return t;
    }
    // A plane tilted `degrees` about X (rising toward +Z): a field whose heights are a ramp.
    Object& ramp(float degrees, float size = 200) {
        Object& t = add("Ramp");
        t.set_visual(terrain_visual(size, 0, 4, false));
        live(t);
        return t;
    }
    Object& solid(std::string shape, Vec3 at, Vec3 size, Quat rot = {}) {
        Object& o = add(shape);
        o.set_local_position(at);
        o.set_local_rotation(rot);
        o.set_visual(
            visual({{"shape", Value(shape)}, {"size", num_list({size.x, size.y, size.z})}}));
        live(o);
        return o;
    }
    Object& truck(Vec3 at, float yaw_deg = 0, float drag = 0.01f) {
        Object& o = add("Truck");
        o.set_tag("Player");
        o.set_local_position(at);
        o.set_local_rotation(Quat::euler(0, yaw_deg, 0));
        rt->add_component(o, "RigidBody");
        rt->add_component(o, "VehicleController");
        live(o);
        o.get<RigidBody>()->set_drag(drag);
        return o;
    }
    RigidBody& body(Object& o) { return *o.get<RigidBody>(); }
    // Physics steps at 50 a second; input held for `seconds`.
    void run(double seconds, float throttle = 0, float steer = 0, bool brake = false) {
        Input& in = rt->input();
        in.throttle = throttle;
        in.steer = steer;
        in.brake = brake;
        rt->run_for(seconds);
        in.throttle = in.steer = 0;
        in.brake = false;
    }
    float speed(Object& o) { return body(o).velocity.length(); }
};

}  // namespace slog::test
