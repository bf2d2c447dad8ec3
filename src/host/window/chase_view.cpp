#include "host/window/chase_view.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/engine/runtime.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics.h"

namespace slog {

std::optional<ChaseShot> chase_shot(Runtime& rt, const ChaseCamera& cam, ChaseView& view) {
    constexpr float kClearance = 0.5f;    // m kept from what the camera was pulled in by
    constexpr float kProbe = 0.7f;        // the view's half width near the camera: the rays' spread
    constexpr float kNearest = 1.5f;      // m from the look point: never closer than this
    constexpr float kAboveGround = 0.7f;  // m
    constexpr float kEaseOut = 0.4f;      // s to go most of the way back out
    // Local names: this file shares a batched build with the scene view's own helpers.
    auto g = [](Vec3 v) { return gfx::Vec3{v.x, v.y, v.z}; };
    auto sl = [](gfx::Vec3 v) { return Vec3{v.x, v.y, v.z}; };
    auto flat_unit = [](gfx::Vec3 v, gfx::Vec3 fallback) {
        v.y = 0;
        return gfx::length(v) > 1e-3f ? gfx::normalize(v) : fallback;
    };
    if (!cam.target.present() || !cam.target->active()) return std::nullopt;
    const Object& truck = *cam.target;
    Physics& ph = rt.physics();
    gfx::Vec3 at = g(truck.position()), look = at, wanted;
    std::array<const Object*, 2> own{&truck, nullptr};
    if (const RigidBody* trailer = ph.towed_by(truck)) {
        // Truck and trailer together: looking at the middle of the rig from behind it, along
        // its line, the distance back and the height up from that middle.
        gfx::Vec3 back = g(trailer->object().position());
        own[1] = &trailer->object();
        gfx::Vec3 axis = flat_unit(at - back, flat_unit(g(truck.forward()), {0, 0, 1}));
        look = (at + back) * 0.5f + gfx::Vec3{0, 1, 0};
        wanted = look - axis * cam.distance() + gfx::Vec3{0, cam.height(), 0};
    } else {
        // As the kit places it: behind and above the truck, looking at it.
        wanted = at - g(truck.forward()) * cam.distance() + gfx::Vec3{0, cam.height(), 0};
    }

    // Rays from above the look point to the wanted spot and round it: the nearest solid thing
    // they meet (the own truck and trailer aside) is as far out as the camera may be.
    gfx::Vec3 from = look + gfx::Vec3{0, 1.5f, 0};
    gfx::Vec3 line = wanted - from;
    float full = gfx::length(line);
    gfx::Vec3 dir = full > 1e-3f ? line * (1 / full) : gfx::Vec3{0, 0, -1};
    gfx::Vec3 side = flat_unit({dir.z, 0, -dir.x}, {1, 0, 0}), up{0, 1, 0};
    float allowed = full;
    const gfx::Vec3 spread[] = {
        {0, 0, 0}, side * kProbe, side * -kProbe, up * kProbe, up * -kProbe};
    for (gfx::Vec3 s : spread)
        if (auto hit = ph.ray(sl(from), sl(wanted + s), own))
            allowed = std::min(allowed, gfx::length(g(*hit) - from) - kClearance);
    allowed = std::clamp(allowed, std::min(kNearest, full), full);

    double now = rt.now_us() * 1e-6;
    float dt = static_cast<float>(std::clamp(now - view.at, 0.0, 1.0));
    if (view.pulled < 0 || allowed <= view.pulled)
        view.pulled = allowed;  // in at once: never inside what is in the way
    else
        view.pulled += (allowed - view.pulled) * (1 - std::exp(-dt / kEaseOut));
    view.at = now;

    gfx::Vec3 pos = from + dir * view.pulled;
    if (auto ground = ph.ground_height(pos.x, pos.z))
        pos.y = std::max(pos.y, *ground + kAboveGround);
    return ChaseShot{pos, gfx::look_rotation(look - pos)};
}

}  // namespace slog
