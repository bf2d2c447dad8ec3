#include "platform/kit/trailer_hitch.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/runtime.h"
#include "platform/physics/physics.h"

namespace slog {

namespace {

constexpr float kPi = 3.14159265f;

float wrap(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

// Heading on the ground: 0 along +Z, positive toward +X.
float heading(Vec3 d) {
    return std::atan2(d.x, d.z);
}

Vec3 along(float yaw) {
    return {std::sin(yaw), 0, std::cos(yaw)};
}

}  // namespace

void TrailerHitch::describe(ClassBuilder<TrailerHitch>& b) {
    b.field("tractors", &TrailerHitch::tractors)
        .field("hitch", &TrailerHitch::hitch)
        .field("kingpin", &TrailerHitch::kingpin)
        .field("axle", &TrailerHitch::axle)
        .field("maxSwing", &TrailerHitch::max_swing)
        .field("snap", &TrailerHitch::snap);
}

Object* TrailerHitch::tractor() const {
    for (std::size_t i = 0; i < tractors.size(); ++i)
        if (tractors.present(i) && tractors[i].active()) return &tractors[i];
    return nullptr;
}

Vec3 TrailerHitch::hitch_point(const Object& t) const {
    return t.position() + t.rotation().rotate(hitch);
}

float TrailerHitch::angle() const {
    Object* t = tractor();
    return t ? wrap(heading(object().forward()) - heading(t->forward())) : 0.0f;
}

void TrailerHitch::couple(Object& t) {
    Object& trailer = object();
    float yaw = heading(t.forward());
    Vec3 pos = hitch_point(t) - along(yaw) * kingpin;
    pos.y = t.position().y;
    trailer.move_to(pos);
    trailer.set_local_rotation(Quat::yaw(yaw));
    if (auto* body = trailer.get<RigidBody>()) body->velocity = {};
    jackknifed_ = false;
}

void TrailerHitch::late_update() {
    Object* tp = tractor();
    if (!tp) return;
    Object& t = *tp;
    Object& trailer = object();
    Vec3 h = hitch_point(t);
    float yaw = heading(trailer.forward());
    Vec3 coupling = trailer.position() + along(yaw) * kingpin;
    Vec3 gap = coupling - h;
    if (std::hypot(gap.x, gap.z) > snap) {
        couple(t);
        return;
    }
    // The axle stays where it was and turns toward the hitch's new place (no side slip).
    Vec3 axle_at = trailer.position() + along(yaw) * axle;
    Vec3 pull = h - axle_at;
    float new_yaw = std::hypot(pull.x, pull.z) > 1e-4f ? heading(pull) : yaw;
    float tractor_yaw = heading(t.forward());
    float before = wrap(yaw - tractor_yaw);
    float swing = wrap(new_yaw - tractor_yaw);
    float limit = max_swing * kPi / 180.0f;
    jackknifed_ = false;
    if (std::abs(swing) > limit) {
        swing = std::clamp(swing, -limit, limit);
        new_yaw = tractor_yaw + swing;
        // Folding further at the limit: the rig locks and the tractor stops dead. Pulling out
        // of the fold is free.
        if (std::abs(swing) >= std::abs(before) - 1e-4f) {
            jackknifed_ = true;
            if (auto* body = t.get<RigidBody>()) body->velocity = {};
        }
    }
    Vec3 old_pos = trailer.position();
    Vec3 pos = h - along(new_yaw) * kingpin;
    pos.y = t.position().y;  // the ground under both is the tractor's
    trailer.move_to(pos);
    trailer.set_local_rotation(Quat::yaw(new_yaw));
    if (auto* body = trailer.get<RigidBody>()) {
        float dt = runtime().delta_time();
        if (dt > 0) body->velocity = (pos - old_pos) * (1.0f / dt);
    }
}

void register_trailer_hitch(ClassRegistry& reg) {
    register_class<TrailerHitch>(reg, "TrailerHitch");
}

}  // namespace slog
