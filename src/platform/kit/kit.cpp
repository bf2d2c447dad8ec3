#include "platform/kit/kit.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/runtime.h"

namespace slog {

std::string_view to_string(ControlMode m) {
    switch (m) {
        case ControlMode::SteeringWheel:
            return "SteeringWheel";
        case ControlMode::Gyro:
            return "Gyro";
        default:
            return "TouchScreen";
    }
}

void set_control_mode(Runtime& rt, ControlMode m) {
    rt.global<KitState>().mode = m;
    if (rt.tracing()) rt.trace("controlmode", std::string(to_string(m)));
}

ControlMode control_mode(Runtime& rt) {
    return rt.global<KitState>().mode;
}

// ---- VehicleController -------------------------------------------------------------------

void VehicleController::describe(ClassBuilder<VehicleController>& b) {
    b.field("acceleration", &VehicleController::acceleration)
        .field("maxSpeed", &VehicleController::max_speed)
        .field("turnRate", &VehicleController::turn_rate)
        .field("canControl", &VehicleController::can_control);
}

float VehicleController::speed() const {
    auto* body = object().get<RigidBody>();
    return body ? body->velocity.length() : 0.0f;
}

void VehicleController::fixed_update() {
    auto* body = object().get<RigidBody>();
    if (!body) return;
    Runtime& rt = runtime();
    const Input& in = rt.input();
    throttle = can_control ? std::clamp(in.throttle, -1.0f, 1.0f) : 0.0f;
    steer = can_control ? std::clamp(in.steer, -1.0f, 1.0f) : 0.0f;
    float dt = rt.fixed_delta_time();
    Object& o = object();
    Vec3 fwd = o.forward();
    float v = dot(body->velocity, fwd);
    // Turning needs rolling: the rate grows with speed up to walking pace.
    float grip = std::clamp(std::abs(v) / 4.0f, 0.0f, 1.0f) * (v < 0 ? -1.0f : 1.0f);
    float yaw = steer * turn_rate * grip * dt;
    if (yaw != 0) {
        o.set_rotation(Quat::yaw(yaw) * o.rotation());
        fwd = o.forward();
    }
    if (in.brake && can_control) v *= std::max(0.0f, 1.0f - 4.0f * dt);
    v += throttle * acceleration * dt;
    v = std::clamp(v, -max_speed * 0.4f, max_speed);
    body->velocity = fwd * v;  // trucks do not drift
    wheel_spin += v * dt / 0.5f;
}

// ---- ChaseCamera -------------------------------------------------------------------------

void ChaseCamera::describe(ClassBuilder<ChaseCamera>& b) {
    b.field("target", &ChaseCamera::target)
        .field("distance", &ChaseCamera::distance_)
        .field("height", &ChaseCamera::height_);
}

void ChaseCamera::set(float distance, float height) {
    distance_ = distance;
    height_ = height;
    Runtime& rt = runtime();
    if (rt.tracing())
        rt.trace("chasecam", object().path() + " " + fmt_num(distance) + " " + fmt_num(height));
}

void ChaseCamera::late_update() {
    if (!target.present() || !target->active()) return;
    Object& t = *target;
    Vec3 fwd = t.forward();
    Vec3 p = t.position() - fwd * distance_ + Vec3{0, height_, 0};
    object().move_to(p);
    float yaw = std::atan2(fwd.x, fwd.z);
    Vec3 d = t.position() - p;
    float pitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
    object().set_rotation(Quat::euler(pitch * 57.29578f, yaw * 57.29578f, 0));
}

// ---- WaypointMover -----------------------------------------------------------------------

void WaypointMover::describe(ClassBuilder<WaypointMover>& b) {
    b.field("waypoints", &WaypointMover::waypoints)
        .field("loop", &WaypointMover::loop)
        .field("speed", &WaypointMover::speed_);
}

void WaypointMover::set_speed(float s) {
    speed_ = s;
    Runtime& rt = runtime();
    if (rt.tracing()) rt.trace("mover", object().path() + " " + fmt_num(s));
}

void WaypointMover::update() {
    if (speed_ <= 0 || waypoints.size() == 0) return;
    float step = speed_ * runtime().delta_time();
    Object& o = object();
    while (step > 0 && next_ < waypoints.size()) {
        if (!waypoints.present(next_)) {
            ++next_;
            continue;
        }
        Vec3 goal = waypoints[next_].position();
        Vec3 d = goal - o.position();
        float len = d.length();
        if (len <= step) {
            o.move_to(goal);
            step -= len;
            ++next_;
            if (next_ == waypoints.size() && loop) next_ = 0;
            continue;
        }
        o.move_to(o.position() + d * (step / len));
        o.set_rotation(Quat::yaw(std::atan2(d.x, d.z)));
        step = 0;
    }
}

void Route::describe(ClassBuilder<Route>& b) {
    b.field("points", &Route::points).field("radius", &Route::radius);
}

void register_kit_classes(ClassRegistry& reg) {
    register_class<VehicleController>(reg, "VehicleController");
    register_class<ChaseCamera>(reg, "ChaseCamera");
    register_class<WaypointMover>(reg, "WaypointMover");
    register_class<Route>(reg, "Route");
}

}  // namespace slog
