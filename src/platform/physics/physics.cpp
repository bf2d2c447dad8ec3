#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/runtime.h"

namespace slog {

void RigidBody::describe(ClassBuilder<RigidBody>& b) {
    b.field("drag", &RigidBody::drag_, kDrag)
        .field("size", &RigidBody::size, kSize)
        .field("isKinematic", &RigidBody::is_kinematic)
        .field("mass", &RigidBody::mass, kMass)
        .field("chassis", &RigidBody::chassis, kChassis)
        .field("wheelRadius", &RigidBody::wheel_radius, kWheelRadius)
        .field("suspension", &RigidBody::suspension, kSuspension)
        .field("wheelBase", &RigidBody::wheel_base, kWheelBase)
        .field("track", &RigidBody::track, kTrack)
        .field("stiffness", &RigidBody::stiffness, kStiffness)
        .field("grip", &RigidBody::grip, kGrip)
        .field("rollInfluence", &RigidBody::roll_influence, kRollInfluence)
        .field("hitch", &RigidBody::hitch)
        .field("hitchAt", &RigidBody::hitch_at, kHitchPoint)
        .field("hitchOwn", &RigidBody::hitch_own, kHitchPoint)
        .field("maxSwing", &RigidBody::max_swing, kHitchAngle)
        .field("maxPitch", &RigidBody::max_pitch, kHitchAngle)
        .field("hitchSnap", &RigidBody::hitch_snap, kHitchSnap);
}

void RigidBody::clamp_to_ranges() {
    auto one = [&](float& v, const Range& r, std::string_view field) {
        v = in_range(r, v, *this, field);
    };
    auto three = [&](Vec3& v, const Range& r, std::string_view field) {
        one(v.x, r, field), one(v.y, r, field), one(v.z, r, field);
    };
    one(drag_, kDrag, "RigidBody.drag");
    three(size, kSize, "RigidBody.size");
    one(mass, kMass, "RigidBody.mass");
    three(chassis, kChassis, "RigidBody.chassis");
    one(wheel_radius, kWheelRadius, "RigidBody.wheelRadius");
    one(suspension, kSuspension, "RigidBody.suspension");
    one(wheel_base, kWheelBase, "RigidBody.wheelBase");
    one(track, kTrack, "RigidBody.track");
    one(stiffness, kStiffness, "RigidBody.stiffness");
    three(hitch_at, kHitchPoint, "RigidBody.hitchAt");
    three(hitch_own, kHitchPoint, "RigidBody.hitchOwn");
    one(max_swing, kHitchAngle, "RigidBody.maxSwing");
    one(max_pitch, kHitchAngle, "RigidBody.maxPitch");
    one(hitch_snap, kHitchSnap, "RigidBody.hitchSnap");
}

int RigidBody::wheels_on_ground() const {
    int n = 0;
    for (auto& w : wheels) n += w.touching;
    return n;
}

float RigidBody::ride_height() const {
    // At rest each spring carries a quarter of the weight: it sits g / (4 k) short of its length.
    float sag = std::min(9.81f / (4 * std::max(stiffness, 1.0f)), suspension * 0.6f);
    return wheel_radius + suspension - sag + chassis.y * 0.5f;
}

void RigidBody::set_drag(float d) {
    d = in_range(kDrag, d, *this, "RigidBody.drag");
    drag_ = d;
    Runtime& rt = runtime();
    if (rt.tracing()) rt.trace("drag", object().path() + " " + fmt_num(d));
}

void RigidBody::attach(Runtime& rt) {
    rt.physics().add(this);
}
void RigidBody::detach(Runtime& rt) {
    rt.physics().remove(this);
}

void BoxZone::describe(ClassBuilder<BoxZone>& b) {
    b.field("size", &BoxZone::size, kSize).field("center", &BoxZone::center, kCenter);
}

bool BoxZone::contains(Vec3 p, Vec3 h) const {
    Vec3 c = object().position() + center;
    return std::abs(p.x - c.x) <= size.x * 0.5f + h.x &&
           std::abs(p.y - c.y) <= size.y * 0.5f + h.y && std::abs(p.z - c.z) <= size.z * 0.5f + h.z;
}

void BoxZone::attach(Runtime& rt) {
    rt.physics().add(this);
}
void BoxZone::detach(Runtime& rt) {
    rt.physics().remove(this);
}

const RigidBody* Physics::towed_by(const Object& tower) const {
    for (const RigidBody* b : bodies_)
        if (b && b->hitch.present() && b->hitch.raw() == &tower && b->object().active()) return b;
    return nullptr;
}

void Physics::remove(RigidBody* b) {
    forget(b);
    std::replace(bodies_.begin(), bodies_.end(), b, static_cast<RigidBody*>(nullptr));
    for (auto& c : contacts_)
        if (c.body == b) c.body = nullptr;
}

void Physics::remove(BoxZone* z) {
    std::replace(zones_.begin(), zones_.end(), z, static_cast<BoxZone*>(nullptr));
    for (auto& c : contacts_)
        if (c.zone == z) c.zone = nullptr;  // a destroyed zone reports no leave
}

void Physics::compact() {
    std::erase(bodies_, nullptr);
    std::erase(zones_, nullptr);
    std::erase_if(contacts_, [](auto& c) { return !c.body || !c.zone; });
}

namespace {

template <class F>
void to_behaviours(Runtime& rt, Object& o, F&& f) {
    for (std::size_t i = 0; i < o.components().size(); ++i)
        if (auto* b = dynamic_cast<Behaviour*>(o.components()[i].get());
            b && b->active_and_enabled())
            rt.guard([&] { f(*b); });
}

}  // namespace

void Physics::report(Runtime& rt, Object& body, Object& zone, int kind) {
    if (kind == 0 && rt.tracing()) rt.trace("enter", body.path() + " " + zone.path());
    if (kind == 2 && rt.tracing()) rt.trace("leave", body.path() + " " + zone.path());
    auto deliver = [&](Object& self, Object& other) {
        to_behaviours(rt, self, [&](Behaviour& b) {
            if (kind == 0)
                b.on_trigger_enter(other);
            else if (kind == 1)
                b.on_trigger_stay(other);
            else
                b.on_trigger_exit(other);
        });
    };
    deliver(body, zone);
    if (!zone.destroyed()) deliver(zone, body);
}

void Physics::zones_step(Runtime& rt) {
    for (auto& c : contacts_) c.seen = c.fresh = false;
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        RigidBody* b = bodies_[i];
        if (!b || !b->object().active()) continue;
        Vec3 p = b->object().position();
        Vec3 h = b->size * 0.5f;
        for (std::size_t j = 0; j < zones_.size(); ++j) {
            BoxZone* z = zones_[j];
            if (!z || !z->object().active() || !z->contains(p, h)) continue;
            auto it = std::find_if(contacts_.begin(), contacts_.end(),
                                   [&](auto& c) { return c.body == b && c.zone == z; });
            if (it != contacts_.end()) {
                it->seen = true;
                continue;
            }
            contacts_.push_back({b, z, true, true});
            report(rt, b->object(), z->object(), 0);
            if (!bodies_[i]) break;  // the body went away in its own callback
        }
    }
    // Stay for every contact still overlapping, then leave for those that ended. Contacts whose
    // body or zone was destroyed or deactivated end silently.
    std::size_t n = contacts_.size();
    for (std::size_t k = 0; k < n; ++k) {
        Contact c = contacts_[k];
        if (!c.body || !c.zone) continue;
        bool alive = c.body->object().active() && c.zone->object().active();
        if (!alive) {
            contacts_[k].body = nullptr;
            continue;
        }
        if (c.seen) {
            if (!c.fresh) report(rt, c.body->object(), c.zone->object(), 1);
        } else {
            contacts_[k].body = nullptr;
            report(rt, c.body->object(), c.zone->object(), 2);
        }
    }
    compact();
}

void register_physics_classes(ClassRegistry& reg) {
    register_class<RigidBody>(reg, "RigidBody");
    register_class<BoxZone>(reg, "BoxZone");
}

}  // namespace slog
