#include "platform/kit/trailer_hitch.h"

#include <cmath>

#include "platform/engine/runtime.h"
#include "platform/kit/kit.h"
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

}  // namespace

void TrailerHitch::describe(ClassBuilder<TrailerHitch>& b) {
    b.field("tractors", &TrailerHitch::tractors).field("rolling", &TrailerHitch::rolling, kRolling);
}

RigidBody* TrailerHitch::body() const {
    return object().get<RigidBody>();
}

Object* TrailerHitch::tractor() const {
    for (std::size_t i = 0; i < tractors.size(); ++i)
        if (tractors.present(i) && tractors[i].active()) return &tractors[i];
    return nullptr;
}

Vec3 TrailerHitch::hitch_point(const Object& t) const {
    RigidBody* b = body();
    return t.position() + t.rotation().rotate(b ? b->hitch_at : Vec3{});
}

Vec3 TrailerHitch::coupling() const {
    RigidBody* b = body();
    const Object& o = object();
    return o.position() + o.rotation().rotate(b ? b->hitch_own : Vec3{});
}

float TrailerHitch::angle() const {
    Object* t = tractor();
    return t ? wrap(heading(object().forward()) - heading(t->forward())) : 0.0f;
}

bool TrailerHitch::jackknifed() const {
    RigidBody* b = body();
    if (!b || !tractor()) return false;
    // The joint holds the limit softly: within a degree of it counts as folded.
    return std::abs(angle()) >= (b->max_swing - 1) * kPi / 180;
}

void TrailerHitch::fixed_update() {
    RigidBody* b = body();
    if (!b) return;
    Object* t = tractor();
    b->hitch = t ? t->ref() : Ref<Object>();
    b->wheeled = true;
    b->drive = {};
    rolling = in_range(kRolling, rolling, *this, "TrailerHitch.rolling");
    b->drive.brake = rolling;
    // A trailer rolled over on its own (the tractor still on its wheels) goes back behind it.
    float dt = runtime().fixed_delta_time();
    upset_time_ = t && b->up.y < 0.3f ? upset_time_ + dt : 0;
    if (upset_time_ >= kRecoverAfter) {
        b->recouple = true;
        upset_time_ = 0;
        announce(runtime(), "Trailer reset");
    }
}

void register_trailer_hitch(ClassRegistry& reg) {
    register_class<TrailerHitch>(reg, "TrailerHitch");
}

}  // namespace slog
