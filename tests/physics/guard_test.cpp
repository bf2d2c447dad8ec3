// The physics' last lines of defence: a body whose state stops being finite, and a body that
// falls off every terrain, are set back and logged once; nothing non-finite reaches the scene.
#include <cmath>
#include <limits>

#include "physics/fixture.h"

namespace slog::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool finite(Vec3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

Object& route(PhysWorld& w, std::vector<Vec3> points) {
    Object& o = w.add("Route");
    static_cast<Route&>(w.rt->add_component(o, "Route")).points.items() = std::move(points);
    w.live(o);
    return o;
}

TEST(Guard, ANonFiniteStateIsLoggedOnceAndTheBodyIsSetBack) {
    struct Case {
        const char* what;
        void (*spoil)(Object&, RigidBody&);
    } cases[] = {
        {"velocity",
         [](Object&, RigidBody& b) {
             b.velocity = {kNaN, 0, 0};
         }},
        {"position",
         [](Object& o, RigidBody&) {
             o.set_position({0, kNaN, 0});
         }},
        {"infinite speed",
         [](Object&, RigidBody& b) {
             b.velocity = {0, 0, 1e38f * 10};
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        PhysWorld w;
        w.terrain(terrain_visual(300, 0));
        Object& t = w.truck({0, 0, 0});
        Object& crate = w.add("Crate");
        crate.set_local_position({10, 1, 0});
        w.with<RigidBody>(crate).size = {1, 1, 1};
        w.live(crate);
        w.run(1);
        Vec3 crate_at = crate.position();
        for (int round = 0; round < 2; ++round) {
            c.spoil(crate, w.body(crate));
            w.run(0.5);
            EXPECT_TRUE(finite(crate.position()));
            EXPECT_LT(distance(crate.position(), crate_at), 0.1f);  // where it last was sound
            EXPECT_LT(w.body(crate).velocity.length(), 0.1f);
        }
        EXPECT_EQ(w.rt->physics().non_finite_count(), 2u);
        auto errors = w.trace.grep("error");
        ASSERT_EQ(errors.size(), 1u);  // once for the body, however often it happens
        EXPECT_NE(errors[0].find("error physics: Test:Crate: its motion stopped being finite; "
                                 "set back where it last was sound, at 10 "),
                  std::string::npos)
            << errors[0];
        EXPECT_TRUE(finite(t.position()));  // nothing spread to the truck
    }
}

// A truck the kit drives goes back onto its route, as after an upset.
TEST(Guard, ALostTruckIsSetBackOnTheRoute) {
    PhysWorld w;
    w.terrain(terrain_visual(300, 0));
    route(w, {{0, 0, 40}, {0, 0, 60}});
    Object& t = w.truck({0, 0, 0});
    w.run(0.5, 1);
    w.body(t).velocity = {kNaN, kNaN, kNaN};
    w.run(1);
    EXPECT_TRUE(w.trace.has("error physics: Test:Truck: its motion stopped being finite"));
    EXPECT_TRUE(w.trace.has("place Test:Truck 0 0 40"));
    EXPECT_NEAR(t.position().z, 40, 0.5f);
    EXPECT_EQ(w.body(t).wheels_on_ground(), 4);
    EXPECT_GT(t.forward().z, 0.95f);
}

// No ground under it: once far below every terrain, a body goes back onto the nearest one. A
// terrain of no size (refused in scene files, built by code) is one cell: a truck beside it falls,
// comes back, and at worst falls off again, but never for ever.
TEST(Guard, ABodyOffEveryTerrainComesBackOntoTheNearest) {
    struct Case {
        double size;
        Vec3 at;
        float lowest_after;  // over the 20 s after it came back
    } cases[] = {{100, {300, 0, 0}, -3}, {0, {20, 0, 20}, -510}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.size);
        PhysWorld w;
        w.terrain(terrain_visual(c.size, 0, 4, false));
        Object& t = w.truck(c.at);
        w.run(12);  // 500 m down
        ASSERT_TRUE(
            w.trace.has("error physics: Test:Truck: it fell off every terrain; set back "
                        "on the nearest"));
        float lowest = 0;
        for (int i = 0; i < 200; ++i) {
            w.run(0.1);
            lowest = std::min(lowest, t.position().y);
        }
        EXPECT_GT(lowest, c.lowest_after);
        EXPECT_TRUE(finite(t.position()));
        EXPECT_GE(w.rt->physics().fell_off_count(), 1u);
        EXPECT_EQ(w.rt->physics().non_finite_count(), 0u);
    }
}

// A loop of waypoints on top of each other has no length to cover: the mover stops there
// instead of going round it for ever within one frame.
TEST(Guard, AMoverOnALoopOfNoLengthDoesNotHoldTheFrame) {
    PhysWorld w;
    Object& a = w.add("A");
    Object& bus = w.add("Bus");
    auto& m = static_cast<WaypointMover&>(w.rt->add_component(bus, "WaypointMover"));
    m.waypoints.push_back(a.ref());
    m.waypoints.push_back(a.ref());
    m.loop = true;
    w.live(a);
    w.live(bus);
    m.set_speed(5);
    w.run(0.5);
    EXPECT_EQ(bus.position().length(), 0);
}

}  // namespace
}  // namespace slog::test
