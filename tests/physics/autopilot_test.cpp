// The autopilot with a trailer behind the truck: a tight bend on the flat, driven to its end.
#include <cmath>

#include "host/autopilot.h"
#include "physics/fixture.h"
#include "platform/kit/kit.h"

namespace slog::test {
namespace {

constexpr float kPi = 3.14159265f;

// Flat ground, a route of 30 m north, a right-hand quarter turn of radius `r`, 30 m east.
struct Bend {
    PhysWorld w;
    Object* truck = nullptr;
    Object* trailer = nullptr;
    std::vector<Vec3> line;
    explicit Bend(float r, bool with_trailer) {
        for (float z = -10; z < 30; z += 4) line.push_back({0, 0, z});
        for (int i = 0; i <= 12; ++i) {
            float a = kPi / 2 * i / 12;
            line.push_back({r - r * std::cos(a), 0, 30 + r * std::sin(a)});
        }
        for (float x = r + 4; x <= r + 30; x += 4) line.push_back({x, 0, 30 + r});
        Object& ro = w.add("Route");
        static_cast<Route&>(w.rt->add_component(ro, "Route")).points.items() = line;
        w.live(ro);
        truck = &w.truck({0, 0, -10});
        if (!with_trailer) return;
        trailer = &w.add("Trailer");
        trailer->set_local_position({0, 0, -19});
        auto& b = w.with<RigidBody>(*trailer);
        b.wheeled = true;
        b.mass = 800;
        b.chassis = {2.4f, 0.6f, 6};
        b.wheel_radius = 0.55f;
        b.suspension = 0.5f;
        b.wheel_base = 1.2f;
        b.track = 2.3f;
        b.hitch = truck->ref();
        b.hitch_at = {0, 0.9f, -3.4f};
        b.hitch_own = {0, 0.9f, 5.6f};
        w.live(*trailer);
    }
    // Distance from the route's line on the ground.
    float off_line(Vec3 p) const {
        float best = 1e9f;
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            Vec3 a = line[i], d = line[i + 1] - a;
            float len2 = d.x * d.x + d.z * d.z;
            float t = std::clamp(((p.x - a.x) * d.x + (p.z - a.z) * d.z) / len2, 0.0f, 1.0f);
            best = std::min(best, std::hypot(p.x - a.x - d.x * t, p.z - a.z - d.z * t));
        }
        return best;
    }
    struct Run {
        bool arrived = false;
        float truck_off = 0, trailer_off = 0, swing = 0, overrun = 0;
    };
    Run drive(double seconds) {
        Run r;
        Autopilot ap;
        Runtime& rt = *w.rt;
        double end = rt.now_us() * 1e-6 + seconds;
        while (rt.now_us() * 1e-6 < end) {
            if (!ap.step(rt)) {
                r.arrived = ap.state() == Autopilot::State::Arrived;
                break;
            }
            rt.step(16667);
            r.truck_off = std::max(r.truck_off, off_line(truck->position()));
            if (trailer && trailer->position().z > line.front().z) {  // onto the line itself
                r.trailer_off = std::max(r.trailer_off, off_line(trailer->position()));
                Vec3 a = trailer->forward(), b = truck->forward();
                r.swing = std::max(r.swing, std::abs(std::atan2(a.x * b.z - a.z * b.x, dot(a, b))));
            }
        }
        Vec3 stop_from = truck->position();
        while (w.speed(*truck) > 0.05f && rt.now_us() * 1e-6 < end + 10) {
            ap.step(rt);
            rt.step(16667);
        }
        r.overrun = flat_gap(truck->position(), stop_from);
        return r;
    }
    static float flat_gap(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
};

TEST(AutopilotTrailer, TakesATightBendWithBothOnTheLineAndStopsAtTheEnd) {
    // The same route alone and hauling: the rig keeps to the line as well as the truck does,
    // its trailer never swings near its limit, and it stops about as short at the end although
    // the truck's brakes carry the trailer's weight too.
    for (float r : {14.0f, 24.0f}) {
        SCOPED_TRACE(testing::Message() << "radius " << r);
        Bend solo(r, false), rig(r, true);
        Bend::Run alone = solo.drive(60), hauling = rig.drive(60);
        for (const Bend::Run& run : {alone, hauling}) {
            EXPECT_TRUE(run.arrived);
            EXPECT_LT(run.truck_off, 1.4f);
            EXPECT_LT(run.overrun, 1.6f);
        }
        EXPECT_LT(hauling.trailer_off, 1.4f);
        EXPECT_LT(hauling.swing, 35 * kPi / 180);
    }
}

}  // namespace
}  // namespace slog::test

namespace slog::test {

TEST(AutopilotTrailer, TakenOverMidRouteItDrivesOnInsteadOfGoingBack) {
    // The rig stands on the line well into the route (a recovery, a second `autopilot`): the
    // drive carries on from there.
    Bend rig(24, true);
    std::size_t mid = rig.line.size() / 2;
    Vec3 at = rig.line[mid], ahead = rig.line[mid + 1] - at;
    Quat facing = Quat::yaw(std::atan2(ahead.x, ahead.z));
    rig.truck->set_position(at);
    rig.truck->set_rotation(facing);
    rig.w.rt->run_for(0.5);
    Autopilot ap;
    ap.step(*rig.w.rt);
    EXPECT_GE(ap.next_point(), mid);
    Bend::Run run = rig.drive(60);
    EXPECT_TRUE(run.arrived);
    EXPECT_LT(run.truck_off, 1.4f);
}

}  // namespace slog::test
