#include "host/autopilot.h"

#include <algorithm>
#include <cmath>

#include "platform/kit/kit.h"
#include "platform/physics/physics.h"

namespace slog {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kBrake = 3;  // m/s² the autopilot plans to shed before a bend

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
        Route* r = active_route(rt);
        Ref<Object> found = r ? r->object().ref() : Ref<Object>();
        bool fresh = !(found == route_);
        route_ = found;
        // Another level, or a drive taken over mid-route: carry on from the point nearest the
        // truck rather than going back for the first.
        if (fresh && route_.present() && vehicle_.present()) {
            auto& pts = r->points.items();
            next_ = 0;
            for (std::size_t i = 1; i < pts.size(); ++i)
                if (flat_distance(pts[i], vehicle_->position()) <
                    flat_distance(pts[next_], vehicle_->position()))
                    next_ = i;
        } else if (fresh) {
            next_ = 0;
        }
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
    // A point counts as reached within the route's radius, or once the truck has gone past it
    // on its way along the next leg (cutting a corner, it may pass a little wide).
    auto passed = [&](std::size_t i) {
        if (i + 1 >= pts.size()) return false;
        Vec3 to = pos - pts[i], leg = pts[i + 1] - pts[i];
        return to.x * leg.x + to.z * leg.z > 0 && flat_distance(pos, pts[i]) <= 3 * route.radius;
    };
    while (next_ < pts.size() && (flat_distance(pos, pts[next_]) <= route.radius || passed(next_)))
        ++next_;
    if (next_ >= pts.size()) {
        state_ = State::Arrived;
        in.throttle = in.steer = 0;
        in.brake = true;
        return false;
    }
    state_ = State::Driving;

    auto& vc = *car.get<VehicleController>();
    Vec3 fwd = car.forward();
    auto* body = car.get<RigidBody>();
    float speed = body ? dot(body->velocity, fwd) : 0.0f;
    float wheel_base = body ? body->wheel_base : 3.7f;
    // A trailer: the truck's brakes stop the whole rig.
    const RigidBody* trailer = rt.physics().towed_by(car);
    float brake = kBrake, swing_limit = 0;
    if (trailer) {
        float truck_mass = body ? std::max(body->mass, 1.0f) : 1500.0f;
        brake *= truck_mass / (truck_mass + std::max(trailer->mass, 0.0f));
        swing_limit = trailer->max_swing * kPi / 180;
    }

    // The way ahead as a line: from where the truck stands on the leg it is driving, through
    // the points still to come.
    Vec3 from = next_ > 0 ? pts[next_ - 1] : pos;
    Vec3 leg = pts[next_] - from;
    float leg_len = std::hypot(leg.x, leg.z);
    float along = 0;
    if (leg_len > 1e-3f)
        along = std::clamp(((pos.x - from.x) * leg.x + (pos.z - from.z) * leg.z) / leg_len, 0.0f,
                           leg_len);
    // The way ahead, read in place: its first point is on the leg, the rest are the route's.
    const Vec3 start = leg_len > 1e-3f ? from + leg * (along / leg_len) : pos;
    const std::size_t way_size = pts.size() - next_ + 1;
    auto way = [&](std::size_t i) -> const Vec3& { return i == 0 ? start : pts[next_ + i - 1]; };

    // Pure pursuit: steer onto the arc through a point a little way along the line, so the
    // truck starts each turn before its corner instead of overshooting toward a point.
    float look = std::clamp(4.0f + 0.6f * std::abs(speed), 6.0f, 14.0f);
    Vec3 target = way(way_size - 1);
    for (std::size_t i = 0; i + 1 < way_size; ++i) {
        float d = flat_distance(way(i), way(i + 1));
        if (d >= look) {
            target = way(i) + (way(i + 1) - way(i)) * (look / std::max(d, 1e-3f));
            break;
        }
        look -= d;
    }
    float angle = wrap(heading(target - pos) - heading(fwd));
    float reach = std::max(flat_distance(pos, target), 1.0f);
    float wheel = std::atan(wheel_base * 2 * std::sin(angle) / reach);
    float steer = std::clamp(wheel / std::max(vc.lock_at(speed), 0.05f), -1.0f, 1.0f);
    // A point inside the turning circle cannot be reached by turning toward it: straighten out
    // and come back round instead of circling it for ever.
    float turn_radius = vc.turn_radius(speed);
    Vec3 right{fwd.z, 0, -fwd.x};
    float side = angle >= 0 ? 1.0f : -1.0f;
    Vec3 centre = pos + right * (side * turn_radius);
    bool last = flat_distance(target, pts.back()) < 1e-3f;
    if (last && std::abs(angle) > 0.3f && flat_distance(centre, target) < turn_radius * 0.95f)
        steer = 0;

    // Slow enough for the arc being driven now, which the lock narrows with speed, and for
    // every bend ahead while the brakes can still reach it: a bend of angle a between legs of
    // length l1 and l2 is about a turn of radius (l1 + l2) / 2 / a.
    float arc = reach / std::max(2 * std::abs(std::sin(angle)), 1e-3f);
    float wanted = std::min(vc.max_speed, std::max(2.0f, vc.top_speed_for_turn(arc)));
    float ahead = 0;
    // Each leg's length and heading serve two bends: carried from one to the next.
    float l1 = way_size > 1 ? flat_distance(way(0), way(1)) : 0.0f;
    float h1 = way_size > 1 ? heading(way(1) - way(0)) : 0.0f;
    for (std::size_t i = 1; i + 1 < way_size && ahead < 60; ++i) {
        float l2 = flat_distance(way(i), way(i + 1)), h2 = heading(way(i + 1) - way(i));
        ahead += l1;
        float bend = std::abs(wrap(h2 - h1));
        if (bend >= 0.05f && l2 >= 1e-3f) {
            float v = std::max(2.0f, vc.top_speed_for_turn((l1 + l2) * 0.5f / bend));
            wanted = std::min(wanted, std::sqrt(v * v + 2 * brake * ahead));
        }
        l1 = l2, h1 = h2;
    }
    // And slow enough to stop at the route's end. The sum only grows, so once it allows
    // `wanted` the rest of the route cannot lower it.
    float to_end = 0;
    for (std::size_t i = 0; i + 1 < way_size; ++i) {
        to_end += flat_distance(way(i), way(i + 1));
        if (i % 4 == 3 && std::max(2.0f, std::sqrt(2 * brake * to_end)) >= wanted) break;
    }
    wanted = std::min(wanted, std::max(2.0f, std::sqrt(2 * brake * to_end)));
    // A trailer swung far out of line settles back only at a crawl.
    if (trailer && swing_limit > 0) {
        Vec3 tf = trailer->object().forward();
        float swing = std::abs(wrap(heading(tf) - heading(fwd)));
        if (swing > swing_limit * 0.5f) wanted = std::min(wanted, 3.0f);
    }
    in.steer = steer;
    in.throttle = speed < wanted ? 1.0f : 0.0f;
    in.brake = speed > wanted + 1.0f;
    return true;
}

}  // namespace slog
