#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

void Physics::add(RigidBody* b) {
    b->slot_ = static_cast<uint32_t>(bodies_.size());
    bodies_.push_back(b);
}

void Physics::add(BoxZone* z) {
    z->slot_ = static_cast<uint32_t>(zones_.size());
    zones_.push_back(z);
    ++z->object().zones_;
}

const RigidBody* Physics::towed_by(const Object& tower) const {
    for (const RigidBody* b : bodies_)
        if (b && b->hitch.present() && b->hitch.raw() == &tower && b->object().active()) return b;
    return nullptr;
}

void Physics::remove(RigidBody* b) {
    forget(b);
    if (b->slot_ < bodies_.size() && bodies_[b->slot_] == b) bodies_[b->slot_] = nullptr;
    holes_ = true;
    for (auto& c : contacts_)
        if (c.body == b) c.body = nullptr;
}

void Physics::remove(BoxZone* z) {
    if (z->slot_ < zones_.size() && zones_[z->slot_] == z) zones_[z->slot_] = nullptr;
    --z->object().zones_;
    holes_ = true;  // its entry in the grid finds the hole until the grid is built again
    for (auto& c : contacts_)
        if (c.zone == z) c.zone = nullptr;  // a destroyed zone reports no leave
}

void Physics::compact() {
    if (!holes_) return;
    holes_ = false;
    if (std::erase(bodies_, nullptr))
        for (std::size_t i = 0; i < bodies_.size(); ++i)
            bodies_[i]->slot_ = static_cast<uint32_t>(i);
    if (std::erase(zones_, nullptr)) {
        for (std::size_t i = 0; i < zones_.size(); ++i) zones_[i]->slot_ = static_cast<uint32_t>(i);
        grid_.stale = true;
    }
    std::erase_if(contacts_, [](auto& c) { return !c.body || !c.zone; });
}

// ---- the zone grid -----------------------------------------------------------------------

namespace {

constexpr float kZoneCell = 32;        // metres
constexpr int64_t kMaxZoneCells = 64;  // a zone over more cells than this meets every body
constexpr float kZoneLimit = 1e9f;     // beyond this a coordinate is not binned

// The cells [lo, hi] that the interval [a - r, a + r] overlaps, with a margin that rounding
// cannot cross; false when it cannot be binned.
bool cell_span(float a, float r, int64_t& lo, int64_t& hi) {
    float pad = 0.5f + std::abs(a) * 1e-5f;
    float l = a - r - pad, h = a + r + pad;
    if (!(std::abs(l) < kZoneLimit && std::abs(h) < kZoneLimit)) return false;  // NaN too
    lo = static_cast<int64_t>(std::floor(l / kZoneCell));
    hi = static_cast<int64_t>(std::floor(h / kZoneCell));
    return true;
}

uint64_t cell_key(int64_t ix, int64_t iz) {
    return (static_cast<uint64_t>(ix) << 32) ^ static_cast<uint32_t>(iz);
}

}  // namespace

void Physics::bin_zones() {
    for (auto& [k, list] : grid_.cells) list.clear();
    grid_.everywhere.clear();
    grid_.boxes.resize(zones_.size());
    for (std::size_t j = 0; j < zones_.size(); ++j) {
        BoxZone* z = zones_[j];
        if (!z) continue;
        Vec3 c = z->object().position() + z->center;
        grid_.boxes[j] = {z->size, z->center, c};
        int64_t x0, x1, z0, z1;
        bool ok = cell_span(c.x, std::abs(z->size.x) * 0.5f, x0, x1) &&
                  cell_span(c.z, std::abs(z->size.z) * 0.5f, z0, z1) &&
                  (x1 - x0 + 1) * (z1 - z0 + 1) <= kMaxZoneCells;
        if (!ok) {
            grid_.everywhere.push_back(static_cast<uint32_t>(j));
            continue;
        }
        for (int64_t ix = x0; ix <= x1; ++ix)
            for (int64_t iz = z0; iz <= z1; ++iz)
                grid_.cells[cell_key(ix, iz)].push_back(static_cast<uint32_t>(j));
    }
    grid_.zones = zones_.size();
    grid_.moves = zone_moves_;
    grid_.stale = false;
}

void Physics::zones_near(Vec3 p, Vec3 h, int64_t after, std::vector<uint32_t>& out) const {
    out.clear();
    auto take = [&](const std::vector<uint32_t>& list) {
        for (uint32_t j : list)
            if (j > after) out.push_back(j);
    };
    int64_t x0, x1, z0, z1;
    if (!cell_span(p.x, std::abs(h.x), x0, x1) || !cell_span(p.z, std::abs(h.z), z0, z1) ||
        (x1 - x0 + 1) * (z1 - z0 + 1) > kMaxZoneCells) {
        // A body as big as the world, or lost: every zone.
        for (std::size_t j = after + 1; j < zones_.size(); ++j)
            out.push_back(static_cast<uint32_t>(j));
        return;
    }
    take(grid_.everywhere);
    for (int64_t ix = x0; ix <= x1; ++ix)
        for (int64_t iz = z0; iz <= z1; ++iz)
            if (auto it = grid_.cells.find(cell_key(ix, iz)); it != grid_.cells.end())
                take(it->second);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

namespace {

template <class F>
void to_behaviours(Runtime& rt, Object& o, F&& f) {
    for (std::size_t i = 0; i < o.components().size(); ++i)
        if (Behaviour* b = o.components()[i]->as_behaviour(); b && b->active_and_enabled())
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

namespace {
// Word by word: WebAssembly's memcmp is a call and a loop over bytes. (The web build's library
// has no std::bit_cast yet.)
bool same_bits(const Vec3& a, const Vec3& b) {
    auto bits = [](float f) { return __builtin_bit_cast(uint32_t, f); };
    return bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.z) == bits(b.z);
}
}  // namespace

void Physics::zones_step(Runtime& rt) {
    for (auto& c : contacts_) c.seen = c.fresh = false;
    // Boxes that game code changed since the last step.
    for (std::size_t j = 0; j < zones_.size() && grid_current(); ++j) {
        if (j + 8 < zones_.size()) __builtin_prefetch(zones_[j + 8]);
        const BoxZone* z = zones_[j];
        // By their bits: a box of NaNs is binned once, not again each step.
        if (z && (!same_bits(z->size, grid_.boxes[j].size) ||
                  !same_bits(z->center, grid_.boxes[j].center)))
            grid_.stale = true;
    }
    // Each body meets the zones in the order they came, as if it were tested against all of
    // them: a zone that an enter callback moves or adds is found by a fresh look.
    // Until a callback runs, the binned boxes are the zones' own, bit for bit: the test on them
    // spares a far zone's two cold lines. A callback may resize a zone unseen, so after one the
    // zone itself is read.
    bool heard = false;
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        RigidBody* b = bodies_[i];
        if (!b || !b->object().active()) continue;
        Vec3 p = b->object().position();
        Vec3 h = b->size * 0.5f;
        if (!grid_current()) bin_zones();
        zones_near(p, h, -1, near_);
        for (std::size_t k = 0; k < near_.size(); ++k) {
            uint32_t j = near_[k];
            BoxZone* z = zones_[j];
            if (!z) continue;
            if (!heard) {
                const ZoneGrid::Box& g = grid_.boxes[j];
                if (!(std::abs(p.x - g.at.x) <= g.size.x * 0.5f + h.x &&
                      std::abs(p.y - g.at.y) <= g.size.y * 0.5f + h.y &&
                      std::abs(p.z - g.at.z) <= g.size.z * 0.5f + h.z))
                    continue;
            }
            if (!z->object().active() || !z->contains(p, h)) continue;
            auto it = std::find_if(contacts_.begin(), contacts_.end(),
                                   [&](auto& c) { return c.body == b && c.zone == z; });
            if (it != contacts_.end()) {
                it->seen = true;
                continue;
            }
            contacts_.push_back({b, z, true, true});
            heard = true;
            report(rt, b->object(), z->object(), 0);
            if (!bodies_[i]) break;  // the body went away in its own callback
            if (!grid_current()) {
                bin_zones();
                zones_near(p, h, j, near_);
                k = static_cast<std::size_t>(-1);
            }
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
            holes_ = true;
            continue;
        }
        if (c.seen) {
            if (!c.fresh) report(rt, c.body->object(), c.zone->object(), 1);
        } else {
            contacts_[k].body = nullptr;
            holes_ = true;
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
