// The rig on level ground: a brisk turn keeps every wheel of truck and trailer on the ground, and
// only full lock at top speed rolls the trailer over, after which it is set back and announced.
#include "fixture.h"
#include "platform/kit/kit.h"

namespace slog::test {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kKmh = 1 / 3.6f;

float wrap(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

// A trailer level's rig, moved off its level onto the flat plane that a scene without terrain
// drives on, with nothing near it.
struct FlatRig {
    Haul h;
    explicit FlatRig(int truck) {
        h.play(1, truck);
        h.gp().Levels[1].set_active(false);  // its terrain with it: the plane at 0 remains
        Object& t = h.truck();
        t.set_position({2000, 0, 2000});
        t.set_rotation(Quat::yaw(0));
        h.rt->run_for(1);  // the trailer follows at the hitch and both settle
    }
    RigidBody& truck() { return h.body(h.truck()); }
    RigidBody& trailer() { return h.body(h.trailer()); }
    float speed() { return dot(truck().velocity, h.truck().forward()); }
    bool all_wheels_down() {
        return truck().wheels_on_ground() == 4 && trailer().wheels_on_ground() == 4;
    }
    void frame(float throttle, float steer, bool brake = false) {
        Input& in = h.rt->input();
        in.throttle = throttle;
        in.steer = steer;
        in.brake = brake;
        h.rt->step(16667);
    }
};

struct Lap {
    bool wheels_down = true;  // every wheel of both bodies touched at every step
    float r_min = 1e9f, r_max = 0, v_min = 1e9f, v_max = 0;
    float turned = 0;
};

// Holds the truck on a circle of `radius` round a centre to its left at `kmh`, for one turn.
Lap circle(FlatRig& rig, float radius, float kmh) {
    const float v_want = kmh * kKmh;
    for (int i = 0; i < 60 * 20 && rig.speed() < v_want; ++i) rig.frame(1, 0);
    Object& t = rig.h.truck();
    auto& vc = *t.get<VehicleController>();
    const float base = rig.truck().wheel_base;
    Vec3 fwd = t.forward();
    Vec3 left{-fwd.z, 0, fwd.x};
    Vec3 centre = t.position() + left * radius;
    Lap lap;
    float last = std::atan2(fwd.x, fwd.z);
    // Steady on the circle first (half a turn), then one full turn measured.
    float settle = 0;
    for (int i = 0; i < 60 * 60 && std::abs(lap.turned) < 2 * kPi; ++i) {
        Vec3 p = t.position(), f = t.forward();
        Vec3 out{p.x - centre.x, 0, p.z - centre.z};
        float r = out.length();
        // The way round, anticlockwise seen from above (a left turn), and how far off it.
        Vec3 tangent{-out.z / r, 0, out.x / r};
        float heading_err = wrap(std::atan2(tangent.x, tangent.z) - std::atan2(f.x, f.z));
        // Curvature of the circle, tightened when wide and opened when pointing inside it.
        float curvature = 1 / radius + 0.03f * (r - radius) - 0.15f * heading_err;
        float v = rig.speed();
        float steer = -std::atan(base * curvature) / std::max(vc.lock_at(v), 1e-3f);
        float throttle = std::clamp(0.4f + 4 * (v_want - v), 0.0f, 1.0f);
        rig.frame(throttle, std::clamp(steer, -1.0f, 1.0f), v > v_want + 1);
        float h = std::atan2(t.forward().x, t.forward().z);
        float step = wrap(h - last);
        last = h;
        if (settle < kPi) {
            settle += std::abs(step);
            continue;
        }
        lap.turned += step;
        lap.wheels_down = lap.wheels_down && rig.all_wheels_down();
        lap.r_min = std::min(lap.r_min, r), lap.r_max = std::max(lap.r_max, r);
        lap.v_min = std::min(lap.v_min, v), lap.v_max = std::max(lap.v_max, v);
    }
    return lap;
}

TEST(Rig, ATwentyMetreTurnAt40KeepsEveryWheelOnTheGround) {
    for (int truck = 0; truck < 4; ++truck) {
        SCOPED_TRACE("Truck" + std::to_string(truck));
        FlatRig rig(truck);
        ASSERT_TRUE(rig.all_wheels_down());
        Lap lap = circle(rig, 20, 40);
        ASSERT_GE(std::abs(lap.turned), 2 * kPi) << "the rig never came round";
        // Held on the circle at the speed: a rig sliding wide fails here.
        EXPECT_GT(lap.r_min, 18.0f);
        EXPECT_LT(lap.r_max, 22.0f);
        EXPECT_GT(lap.v_min, 38 * kKmh);
        EXPECT_LT(lap.v_max, 42 * kKmh);
        EXPECT_TRUE(lap.wheels_down);
        EXPECT_EQ(rig.h.errors(), 0);
    }
}

TEST(Rig, FullLockAtTopSpeedRollsTheTrailerWhichIsSetBackAndAnnounced) {
    for (int truck = 0; truck < 4; ++truck) {
        SCOPED_TRACE("Truck" + std::to_string(truck));
        FlatRig rig(truck);
        // Flat out until the rig gains no more.
        float last = -1;
        for (int s = 0; s < 60 && rig.speed() > last + 0.05f; ++s) {
            last = rig.speed();
            for (int i = 0; i < 60; ++i) rig.frame(1, 0);
        }
        ASSERT_TRUE(rig.all_wheels_down());
        const uint64_t before = last_announcement(*rig.h.rt).seq;
        double rolled = -1;
        for (int i = 0; i < 60 * 6 && rolled < 0; ++i) {
            rig.frame(1, -1);
            if (rig.trailer().up.y < 0.3f) rolled = i / 60.0;
            EXPECT_GT(rig.truck().up.y, 0.9f);  // the roll-free hitch keeps the truck out of it
        }
        ASSERT_GE(rolled, 0) << "the trailer stayed up at full lock from " << last / kKmh
                             << " km/h";
        // Stopped, the trailer lies there a while, then stands behind the truck again.
        for (int i = 0; i < 60 * 5 && rig.trailer().up.y < 0.95f; ++i) rig.frame(0, 0, true);
        EXPECT_GT(rig.trailer().up.y, 0.95f);
        const Announcement& a = last_announcement(*rig.h.rt);
        EXPECT_EQ(a.seq, before + 1);
        EXPECT_EQ(a.text, "Trailer reset");
        EXPECT_EQ(rig.h.errors(), 0);
    }
}

}  // namespace
}  // namespace slog::test
