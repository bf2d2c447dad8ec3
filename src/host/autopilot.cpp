#include "host/autopilot.h"

#include <algorithm>
#include <cmath>

#include "platform/kit/kit.h"

namespace slog {
namespace {

constexpr float kPi = 3.14159265f;

float wrap(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

float flat_distance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Heading of a direction on the ground: 0 along +Z, positive toward +X (the kit's steer sign).
float heading(Vec3 d) {
    return std::atan2(d.x, d.z);
}

}  // namespace

Route* find_route(Runtime& rt) {
    Scene* s = rt.active_scene();
    if (!s) return nullptr;
    for (auto& o : s->objects())
        if (o->active() && !o->destroyed())
            if (auto* r = o->get<Route>()) return r;
    return nullptr;
}

Object* find_player_vehicle(Runtime& rt) {
    Scene* s = rt.active_scene();
    if (!s) return nullptr;
    for (auto& o : s->objects())
        if (o->active() && !o->destroyed() && o->compare_tag("Player") &&
            o->get<VehicleController>())
            return o.get();
    return nullptr;
}

bool Autopilot::step(Runtime& rt) {
    Input& in = rt.input();
    if (!vehicle_.present() || !vehicle_->active()) {
        Object* v = find_player_vehicle(rt);
        vehicle_ = v ? v->ref() : Ref<Object>();
    }
    if (!route_.present() || !route_->active()) {
        Route* r = find_route(rt);
        Ref<Object> found = r ? r->object().ref() : Ref<Object>();
        if (!(found == route_)) next_ = 0;  // another level: start from its first point
        route_ = found;
    }
    if (!vehicle_.present())
        state_ = State::NoVehicle;
    else if (!route_.present())
        state_ = State::NoRoute;
    if (!vehicle_.present() || !route_.present()) {
        in.throttle = in.steer = 0;
        return false;
    }
    Object& car = *vehicle_;
    const Route& route = *route_->get<Route>();
    auto& pts = route.points.items();
    Vec3 pos = car.position();
    while (next_ < pts.size() && flat_distance(pos, pts[next_]) <= route.radius) ++next_;
    if (next_ >= pts.size()) {
        state_ = State::Arrived;
        in.throttle = in.steer = 0;
        in.brake = true;
        return false;
    }
    state_ = State::Driving;

    auto& vc = *car.get<VehicleController>();
    Vec3 fwd = car.forward();
    Vec3 goal = pts[next_];
    float angle = wrap(heading(goal - pos) - heading(fwd));
    float dist = flat_distance(pos, goal);
    auto* body = car.get<RigidBody>();
    float speed = body ? dot(body->velocity, fwd) : 0.0f;

    // Full lock beyond about 30 degrees off.
    float steer = std::clamp(angle / 0.5f, -1.0f, 1.0f);
    // A point inside the turning circle cannot be reached by turning toward it: straighten out
    // and come back round instead of circling it for ever.
    float turn_radius = std::max(std::abs(speed), 4.0f) / std::max(vc.turn_rate, 0.1f);
    Vec3 right{fwd.z, 0, -fwd.x};
    float side = angle >= 0 ? 1.0f : -1.0f;
    Vec3 centre = pos + right * (side * turn_radius);
    if (std::abs(angle) > 0.3f && flat_distance(centre, goal) < turn_radius * 0.95f) steer = 0;

    // Slow down for the turn being made and, when close, for the corner at the next point.
    float turn = std::abs(angle);
    if (next_ + 1 < pts.size()) {
        Vec3 a = goal - (next_ > 0 ? pts[next_ - 1] : pos), b = pts[next_ + 1] - goal;
        float corner = std::abs(wrap(heading(b) - heading(a)));
        float near = std::clamp(1.0f - (dist - route.radius) / 20.0f, 0.0f, 1.0f);
        turn = std::max(turn, corner * near);
    }
    float wanted = turn > 1.0f ? 5.0f : turn > 0.5f ? 8.0f : turn > 0.25f ? 11.0f : vc.max_speed;
    in.steer = steer;
    in.throttle = speed < wanted ? 1.0f : 0.0f;
    in.brake = speed > wanted + 2.0f;
    return true;
}

}  // namespace slog
