// The procedural models of each visual kind: trucks with spinning and steering wheels, buses,
// trees, rocks, buildings, the tunnel and walkers, built from boxes, cylinders and cones.
#include "host/window/scene_view_parts.h"

namespace slog {

using namespace sv;

namespace {

// Places parts of a composite shape in its object's frame.
struct Parts {
    // A reference to the frame's own list, so each part lands there directly and a Parts must not
    // outlive the call that made it.
    std::vector<gfx::Instance>& out;
    gfx::Vec3 pos;
    gfx::Quat rot;

    // The local offset turns with the object, and r turns the part in place before the object's
    // rotation. Offsets and sizes are plain lengths, not fractions, so callers multiply by the
    // object's size. A part that swings about a hinge needs its offset rotated by the caller too.
    void add(gfx::Shape s, gfx::Vec3 local, gfx::Vec3 size, gfx::Rgba c, gfx::Quat r = {}) {
        out.push_back({s, pos + gfx::rotate(rot, local), rot * r, size, c});
    }
};

}  // namespace

// Keeps motion state in the entry, so it expects one call per entry per frame: a second call at
// the same pose would measure no movement, and a walker without a Walk flag would stand still.
void SceneView::emit_object(Entry& e, Runtime& rt) {
    auto& out = frame_.instances;
    if (e.kind == Kind::Terrain) {
        // The frame holds a pointer, not a copy, so the terrain must stay alive until the frame is
        // drawn.
        frame_.terrains.push_back(&e.terrain->terrain);
        out.insert(out.end(), e.terrain->decals.begin(), e.terrain->decals.end());
        return;
    }
    gfx::Vec3 pos = g(e.obj->position());
    gfx::Quat rot = g(e.obj->rotation());
    const gfx::Vec3 s = e.size;
    gfx::Rgba c = e.color;
    // A lamp shows the colour its light shines in.
    if (e.light && !e.light->directional) {
        auto lc = e.light->color();
        // Dividing by the brightest channel keeps the hue and drops the intensity: (2, 1, 0.5)
        // becomes (1, 0.5, 0.25). The floor avoids a division by zero for a black light.
        float m = std::max({lc.r, lc.g, lc.b, 1e-3f});
        gfx::Rgba l{lc.r / m, lc.g / m, lc.b / m, c.a};
        c = {c.r * 0.3f + l.r * 0.7f, c.g * 0.3f + l.g * 0.7f, c.b * 0.3f + l.b * 0.7f, c.a};
    }
    // Distance moved since the last frame drives wheels and legs.
    float moved = 0;
    if (e.has_last) {
        gfx::Vec3 d = pos - e.last_pos;
        // Only movement along the object's own forward axis counts: reversing is negative, and a
        // sideways slide or a drop turns no wheels.
        moved = gfx::dot(d, gfx::rotate(rot, {0, 0, 1}));
        if (std::fabs(moved) > 5) moved = 0;  // a teleport, not a drive
    }
    // Stored even after a teleport, so the next frame measures from the new place.
    e.last_pos = pos;
    e.has_last = true;
    e.travel += moved;

    Parts p{out, pos, rot};
    using S = gfx::Shape;
    switch (e.kind) {
        case Kind::Box:
            out.push_back({S::Box, pos, rot, s, c});
            break;
        case Kind::Cylinder:
            out.push_back({S::Cylinder, pos, rot, s, c});
            break;
        case Kind::Sphere:
            out.push_back({S::Sphere, pos, rot, s, c});
            break;
        case Kind::Cone:
            out.push_back({S::Cone, pos, rot, s, c});
            break;
        // The angle is distance over radius, with s.y as the diameter: 1 unit of travel on a wheel
        // 1 high is 2 radians. The radius is floored at 0.05 so a flat one cannot divide by zero.
        case Kind::Wheel:
            // Rolls with the distance its object travels (a trailer's wheels).
            out.push_back(
                {S::Wheel, pos, rot * pitch_q(e.travel / std::max(0.5f * s.y, 0.05f)), s, c});
            break;
        case Kind::Water: {
            gfx::Rgba wc = c;
            // Nearly opaque water is made see-through; a colour that is already translucent keeps
            // its own alpha.
            if (wc.a > 0.95f) wc.a = 0.55f;
            out.push_back({S::Box, pos, rot, s, wc});
            break;
        }
        case Kind::Truck: {
            const float wd = 0.36f * s.y, ww = 0.22f * s.x;
            const float base = wd * 0.62f;  // chassis centre
            // A simulated vehicle supplies its own wheel angle; without one the wheels roll by
            // distance over radius and never steer.
            const float spin = e.vehicle ? e.vehicle->wheel_spin : e.travel / (wd * 0.5f);
            const float steer = e.vehicle ? e.vehicle->steer * 0.5f : 0;
            const float cab_top = 0.9f * s.y, cab_bottom = base + 0.05f * s.y;
            const float cab_h = cab_top - cab_bottom;
            // A narrow frame, so the tyres stand clear of it seen from behind.
            p.add(S::Box, {0, base, 0}, {0.5f * s.x, 0.1f * s.y, 0.94f * s.z}, kDark);
            p.add(S::Box, {0, cab_bottom + cab_h * 0.5f, 0.2f * s.z},
                  {0.9f * s.x, cab_h, 0.26f * s.z}, c);
            // Windows: a band round the cab, proud of its front and sides.
            float win_y = cab_top - cab_h * 0.28f;
            // This box is longer than the cab but narrower, so it shows at the front and back; the
            // next is wider but shorter, so it shows at the sides.
            p.add(S::Box, {0, win_y, 0.2f * s.z}, {0.84f * s.x, cab_h * 0.34f, 0.272f * s.z},
                  kGlass);
            p.add(S::Box, {0, win_y, 0.19f * s.z}, {0.92f * s.x, cab_h * 0.34f, 0.2f * s.z},
                  kGlass);
            p.add(S::Box, {0, cab_bottom + 0.11f * s.y, 0.41f * s.z},
                  {0.86f * s.x, 0.22f * s.y, 0.18f * s.z}, shade(c, 0.9f));
            p.add(S::Box, {0, base + 0.02f * s.y, 0.49f * s.z},
                  {0.96f * s.x, 0.09f * s.y, 0.03f * s.z}, kDark);
            // The bed; a dump truck's tips up about its rear edge while the animator runs.
            float tip = 0;
            if (e.anim && e.anim->enabled() && e.anim->animation == "dump") {
                // A negative anim_since means not tipping. The first running frame stores the
                // start time, then the bed rises evenly to 0.85 radians over 2.5 seconds and
                // holds: 0.425 after 1.25 seconds.
                if (e.anim_since < 0) e.anim_since = rt.time();
                tip = std::min(1.0f, static_cast<float>(rt.time() - e.anim_since) / 2.5f) * 0.85f;
            } else {
                // Clears the start so the next dump begins from flat; the bed drops back at once.
                e.anim_since = -1;
            }
            const float bed_len = 0.52f * s.z, bed_h = 0.26f * s.y;
            gfx::Vec3 hinge{0, wd * 0.85f, -0.46f * s.z};
            gfx::Quat tilt = pitch_q(-tip);
            // Rotating the offset from hinge to bed centre along with the bed keeps its lower rear
            // edge fixed while the front lifts.
            gfx::Vec3 bed = hinge + gfx::rotate(tilt, {0, bed_h * 0.5f, bed_len * 0.5f});
            p.add(S::Box, bed, {0.95f * s.x, bed_h, bed_len}, shade(c, 0.72f), tilt);
            // The load floor shows as a dark inset on top; tail lights at the back.
            p.add(S::Box, hinge + gfx::rotate(tilt, {0, bed_h + 0.01f, bed_len * 0.5f}),
                  {0.82f * s.x, 0.03f, bed_len * 0.9f}, shade(c, 0.4f), tilt);
            for (float side : {-1.0f, 1.0f})
                p.add(S::Box, hinge + gfx::rotate(tilt, {side * 0.36f * s.x, bed_h * 0.6f, -0.01f}),
                      {0.14f * s.x, 0.06f * s.y, 0.03f}, {0.85f, 0.12f, 0.08f, 1}, tilt);
            // Wheels: spinning, the front pair steering.
            const bool six = s.z > 7;
            // Front, rear, then the middle axle that only long trucks use. The front must stay
            // first, because index 0 is the one that steers.
            const float zs[3] = {0.31f * s.z, -0.3f * s.z, -0.13f * s.z};
            const float x = 0.5f * s.x - 0.5f * ww + 0.02f * s.x;
            gfx::Quat roll = pitch_q(spin);
            for (int k = 0; k < (six ? 3 : 2); ++k) {
                // Roll is applied first, about the axle, then the steering turn; the other order
                // would make a steered wheel wobble.
                gfx::Quat r = k == 0 ? yaw_q(steer) * roll : roll;
                for (float side : {-1.0f, 1.0f})
                    p.add(S::Wheel, {side * x, wd * 0.5f, zs[k]}, {ww, wd, wd}, kTyre, r);
                gfx::Quat hub = k == 0 ? yaw_q(steer) : gfx::Quat{};
                for (float side : {-1.0f, 1.0f})
                    p.add(S::Wheel, {side * (x + ww * 0.06f), wd * 0.5f, zs[k]},
                          {ww * 0.92f, wd * 0.5f, wd * 0.5f}, {0.55f, 0.55f, 0.57f, 1}, hub);
            }
            break;
        }
        case Kind::Bus: {
            const float wd = 0.28f * s.y, ww = 0.2f * s.x;
            const float spin = e.travel / (wd * 0.5f);
            p.add(S::Box, {0, wd * 0.35f + 0.42f * s.y, 0}, {s.x, 0.8f * s.y, s.z}, c);
            p.add(S::Box, {0, 0.72f * s.y, 0.02f * s.z}, {1.02f * s.x, 0.24f * s.y, 0.86f * s.z},
                  kGlass);
            p.add(S::Box, {0, 0.68f * s.y, 0}, {0.88f * s.x, 0.32f * s.y, 1.006f * s.z}, kGlass);
            p.add(S::Box, {0, wd * 0.35f + 0.82f * s.y, 0}, {0.96f * s.x, 0.03f * s.y, 0.96f * s.z},
                  shade(c, 1.2f));
            gfx::Quat roll = pitch_q(spin);
            for (float z : {0.34f * s.z, -0.32f * s.z})
                for (float side : {-1.0f, 1.0f})
                    p.add(S::Wheel, {side * (0.5f * s.x - 0.4f * ww), wd * 0.5f, z}, {ww, wd, wd},
                          kTyre, roll);
            break;
        }
        case Kind::Tree: {
            // Variety 0 gives a scale of 0.88 and 1 gives 1.12; it also turns the trunk.
            float k = 0.88f + 0.24f * e.variety;
            gfx::Vec3 ts{s.x * k, s.y * k, s.z * k};
            p.add(S::Box, {0, 0.2f * ts.y, 0}, {0.14f * ts.x, 0.42f * ts.y, 0.14f * ts.z}, kBark,
                  yaw_q(e.variety * 6.28f));
            p.add(S::Cone, {0, 0.6f * ts.y, 0}, {ts.x, 0.62f * ts.y, ts.z}, c);
            p.add(S::Cone, {0, 0.83f * ts.y, 0}, {0.68f * ts.x, 0.42f * ts.y, 0.68f * ts.z},
                  shade(c, 1.18f));
            break;
        }
        case Kind::Rock: {
            // Two tumbled boxes read as a low-poly boulder.
            float a = e.variety * 6.28f;
            gfx::Quat r1 = yaw_q(a) * pitch_q(0.35f) * roll_q(0.25f);
            gfx::Quat r2 = yaw_q(a + 0.9f) * pitch_q(-0.3f) * roll_q(0.5f);
            p.add(S::Box, {0, 0.38f * s.y, 0}, {0.8f * s.x, 0.75f * s.y, 0.8f * s.z}, c, r1);
            p.add(S::Box, {0.12f * s.x, 0.3f * s.y, -0.1f * s.z},
                  {0.7f * s.x, 0.6f * s.y, 0.72f * s.z}, shade(c, 0.88f), r2);
            break;
        }
        case Kind::Building: {
            const float body = 0.8f * s.y;
            // The walls run from 0.2 of the height below the origin up to 0.8, so sloping ground
            // leaves no gap under them.
            p.add(S::Box, {0, body * 0.5f - 0.1f * s.y, 0}, {s.x, body + 0.2f * s.y, s.z}, c);
            if (s.x <= 12) {
                // A gable: a box turned 45 degrees, its lower half inside the walls.
                float side = s.x * 0.72f;
                // The turned box is about 1.02 times the width across its diagonal, so the eaves
                // just overhang: a width of 10 gives a 7.2 box spanning 10.18.
                p.add(S::Box, {0, body, 0}, {side, side, 1.06f * s.z}, {0.5f, 0.22f, 0.17f, 1},
                      roll_q(kPi / 4));
            } else {
                p.add(S::Box, {0, body + 0.04f * s.y, 0}, {1.03f * s.x, 0.08f * s.y, 1.03f * s.z},
                      shade(c, 0.7f));
            }
            p.add(S::Box, {0, 0.17f * s.y, 0.5f * s.z}, {0.18f * s.x, 0.34f * s.y, 0.04f}, kDark);
            for (float wx : {-0.3f, 0.3f})
                p.add(S::Box, {wx * s.x, 0.5f * s.y, 0.5f * s.z}, {0.16f * s.x, 0.16f * s.y, 0.05f},
                      kGlass);
            break;
        }
        case Kind::Tunnel: {
            // The walls leave 0.8 of the width clear, and the roof's underside is at 0.88 of the
            // height.
            p.add(S::Box, {-0.45f * s.x, 0.5f * s.y, 0}, {0.1f * s.x, s.y, s.z}, c);
            p.add(S::Box, {0.45f * s.x, 0.5f * s.y, 0}, {0.1f * s.x, s.y, s.z}, c);
            p.add(S::Box, {0, 0.94f * s.y, 0}, {s.x, 0.12f * s.y, s.z}, c);
            for (float z : {-0.5f, 0.5f}) {
                gfx::Rgba frame = shade(c, 0.75f);
                p.add(S::Box, {0, 0.95f * s.y, z * s.z}, {1.1f * s.x, 0.16f * s.y, 0.02f * s.z},
                      frame);
                for (float x : {-0.5f, 0.5f})
                    p.add(S::Box, {x * s.x, 0.5f * s.y, z * s.z}, {0.14f * s.x, s.y, 0.025f * s.z},
                          frame);
            }
            break;
        }
        case Kind::Walker: {
            bool walking = (e.anim && e.anim->get_bool("Walk")) || std::fabs(moved) > 1e-4f;
            // Swing follows distance, one full stride per 1.96 units, so feet keep pace with the
            // ground. With Walk set but no travel, the legs hold their pose.
            float swing = walking ? std::sin(e.travel * 3.2f) * 0.5f : 0;
            gfx::Rgba trousers{0.22f, 0.24f, 0.3f, 1};
            for (float side : {-1.0f, 1.0f}) {
                gfx::Quat leg = pitch_q(side * swing);
                gfx::Vec3 hip{side * 0.22f * s.x, 0.46f * s.y, 0};
                // The leg's centre hangs half its length below the hip, so it swings from the hip
                // and a straight leg ends at ground level.
                p.add(S::Box, hip + gfx::rotate(leg, {0, -0.23f * s.y, 0}),
                      {0.32f * s.x, 0.46f * s.y, 0.34f * s.z}, trousers, leg);
                gfx::Quat arm = pitch_q(-side * swing * 0.8f);
                gfx::Vec3 shoulder{side * 0.62f * s.x, 0.82f * s.y, 0};
                p.add(S::Box, shoulder + gfx::rotate(arm, {0, -0.18f * s.y, 0}),
                      {0.22f * s.x, 0.36f * s.y, 0.24f * s.z}, c, arm);
            }
            p.add(S::Box, {0, 0.66f * s.y, 0}, {s.x, 0.38f * s.y, 0.62f * s.z}, c);
            // Sized by height alone, so a wide walker does not get a wide head.
            p.add(S::Sphere, {0, 0.92f * s.y, 0}, {0.22f * s.y, 0.24f * s.y, 0.22f * s.y}, kSkin);
            break;
        }
        default:
            break;
    }
}

}  // namespace slog
