// The truck on the physical world: slopes, engine braking, climbing, walls, moving props,
// recovery, the shared ground and determinism.
#include <algorithm>

#include "physics/fixture.h"

namespace slog::test {
namespace {

Value tilted(float rise_z, float size = 300) {
    Value v = terrain_visual(size, 0, 4, false);
    Value::Object o(v.find("visual")->as_object());
    o["tilt"] = num_list({0, rise_z});
    return visual(std::move(o));
}

float flat_speed(const RigidBody& b) {
    return std::hypot(b.velocity.x, b.velocity.z);
}

TEST(Vehicle, OnASlopeDrag10HoldsAndDrag001Rolls) {
    struct Case {
        float drag;
        bool rolls;
    } cases[] = {{10, false}, {0.01f, true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.drag);
        PhysWorld w;
        w.terrain(tilted(0.15f));                     // about 8.5 degrees, rising toward +Z
        Object& t = w.truck({0, 4, 0}, 180, c.drag);  // dropped facing downhill
        w.run(1.5);                                   // lands and settles
        EXPECT_EQ(w.body(t).wheels_on_ground(), 4);
        float z0 = t.position().z;
        w.run(5);
        float moved = z0 - t.position().z;
        if (c.rolls) {
            EXPECT_GT(moved, 2.0f);
        } else {
            EXPECT_LT(std::abs(moved), 0.1f);
            EXPECT_LT(flat_speed(w.body(t)), 0.05f);
        }
        // On the ground, not in it: the origin rides on the terrain.
        float ground = 0.15f * t.position().z;
        EXPECT_NEAR(t.position().y, ground, 0.35f);
    }
}

// A start point on level ground: the truck neither jumps up nor drops onto its springs.
TEST(Vehicle, ATruckSetDownAtRestStaysWhereItWasPut) {
    PhysWorld w;
    w.terrain(terrain_visual(300, 0));
    Object& t = w.truck({0, 0, 0}, 30);
    for (double s : {0.02, 0.1, 1.0}) {
        SCOPED_TRACE(s);
        w.run(s);
        EXPECT_LT(t.position().length(), 2e-3f);
        EXPECT_EQ(w.body(t).wheels_on_ground(), 4);
    }
    t.set_position({5, 0, 5});  // placed again by game code
    w.run(0.02);
    EXPECT_LT(distance(t.position(), {5, 0, 5}), 2e-3f);
}

TEST(Vehicle, ReleasedThrottleStopsWithin5sOnTheFlat) {
    PhysWorld w;
    w.terrain(terrain_visual(800, 0));
    Object& t = w.truck({0, 0, -350});
    w.run(14, 1);
    EXPECT_GT(flat_speed(w.body(t)), 14.0f);  // near the top speed of 16
    EXPECT_LT(flat_speed(w.body(t)), 16.5f);
    w.run(5);
    EXPECT_LT(flat_speed(w.body(t)), 0.1f);
    EXPECT_LT(std::abs(t.position().x), 1.0f);  // straight: nothing pulls it aside
}

TEST(Vehicle, ClimbsARoadGradientAndStopsAgainstAWall) {
    PhysWorld w;
    w.terrain(tilted(0.1f, 400));  // 5.7 degrees, steeper than any road of the levels
    Object& t = w.truck({0, 0, -150});
    w.run(12, 1);
    EXPECT_GT(flat_speed(w.body(t)), 8.0f);
    EXPECT_GT(t.position().y, -12.0f);  // it went uphill: the ground at z = -150 is -15

    PhysWorld flat;
    flat.terrain(terrain_visual(300, 0));
    flat.solid("building", {0, 0, 40}, {12, 8, 6});
    Object& u = flat.truck({0, 0, 0});
    flat.run(10, 1);
    // The building's face is at z = 37; the truck's nose (half of its 5.6 m chassis) stops there.
    EXPECT_LT(u.position().z, 37.0f - 2.5f);
    EXPECT_GT(u.position().z, 30.0f);
    EXPECT_GT(flat.body(u).up.y, 0.9f);
    EXPECT_LT(flat_speed(flat.body(u)), 1.0f);
}

TEST(Vehicle, AMovingBusPushesTheTruckAndKeepsGoing) {
    PhysWorld w;
    w.terrain(terrain_visual(300, 0));
    Object& lane = w.add("Lane");
    Object& p0 = w.add("P0", &lane);
    p0.set_local_position({40, 0, 0});
    Object& bus = w.add("Bus");
    bus.set_local_position({-40, 0, 0});
    bus.set_visual(
        visual({{"shape", Value(std::string("bus"))}, {"size", num_list({2.6, 3.2, 11})}}));
    auto& mover = static_cast<WaypointMover&>(w.rt->add_component(bus, "WaypointMover"));
    mover.waypoints.push_back(p0.ref());
    mover.speed_ = 6;
    w.live(lane);
    w.live(bus);
    Object& t = w.truck({0, 0, 0}, 90);
    w.run(1);
    float x0 = t.position().x;
    w.run(14);
    EXPECT_FLOAT_EQ(bus.position().x, 40);  // kinematic: nothing stops it
    EXPECT_GT(std::abs(t.position().x - x0) + std::abs(t.position().z), 2.0f);
}

TEST(Vehicle, AnUpsetTruckIsSetBackOnTheRouteAfter3s) {
    PhysWorld w;
    w.terrain(terrain_visual(300, 0));
    Object& route = w.add("Route");
    auto& r = static_cast<Route&>(w.rt->add_component(route, "Route"));
    r.points.items() = {{0, 0, 0}, {0, 0, 20}, {0, 0, 40}};
    w.live(route);
    Object& t = w.truck({6, 3, 18});
    t.set_rotation(Quat::euler(0, 0, 180));  // on its roof
    w.run(2.5);
    EXPECT_LT(w.body(t).up.y, 0);
    EXPECT_FALSE(w.trace.has("place Test:Truck"));
    EXPECT_EQ(last_announcement(*w.rt).seq, 0u);
    w.run(2);
    EXPECT_TRUE(w.trace.has("place Test:Truck 0 "));
    // The player is told, once.
    EXPECT_EQ(last_announcement(*w.rt).seq, 1u);
    EXPECT_EQ(last_announcement(*w.rt).text, "Truck reset");
    w.run(1);
    EXPECT_GT(w.body(t).up.y, 0.95f);
    EXPECT_EQ(w.body(t).wheels_on_ground(), 4);
    EXPECT_NEAR(t.position().z, 20, 1);
    EXPECT_GT(t.forward().z, 0.95f);  // facing along the route
}

TEST(Vehicle, PhysicsGroundIsTheTerrainModulesHeights) {
    PhysWorld w;
    Object& g = w.terrain(terrain_visual(200, 6, 8), {10, 2, -5});
    w.run(0.1);
    // Fields are built once a body comes near; none has yet.
    EXPECT_TRUE(w.rt->physics().terrains().empty());
    EXPECT_FALSE(w.rt->physics().ground_height(0, 0).has_value());
    Object& box = w.add("Box");
    box.set_local_position({10, 10, 150});  // beyond the rays below
    w.with<RigidBody>(box);
    w.live(box);
    w.run(0.1);
    auto field = terrain_of(*w.rt, g);
    ASSERT_EQ(w.rt->physics().terrains().size(), 1u);
    EXPECT_EQ(w.rt->physics().terrains()[0], field);
    float worst = 0;
    for (float x = -85; x < 100; x += 3.7f)
        for (float z = -100; z < 90; z += 4.3f) {
            auto hit = w.rt->physics().ray({x, 100, z}, {x, -100, z});
            ASSERT_TRUE(hit);
            worst = std::max(worst, std::abs(hit->y - field->height_at(x, z)));
            EXPECT_EQ(*w.rt->physics().ground_height(x, z), field->height_at(x, z));
        }
    EXPECT_LT(worst, 2e-3f);
    EXPECT_GT(field->max_height - field->min_height, 3.0f);  // hills to get wrong
}

TEST(Vehicle, TheWorldEndsAtItsEdge) {
    PhysWorld w;
    w.terrain(terrain_visual(200, 0));
    Object& t = w.truck({0, 0, 0}, 90);
    w.run(40, 1);
    EXPECT_TRUE(w.rt->physics().inside_world(t.position()));
    EXPECT_LT(t.position().x, 100);
    EXPECT_FALSE(w.rt->physics().inside_world({101, 0, 0}));
    EXPECT_FALSE(w.rt->physics().ground_height(101, 0).has_value());
}

TEST(Vehicle, SameInputsGiveTheSameMotionAndTrace) {
    auto run = [] {
        PhysWorld w;
        w.terrain(terrain_visual(300, 6));
        w.solid("rock", {3, 0, 30}, {3, 2, 3});
        Object& zone = w.add("Mud");
        zone.set_local_position({0, 0, 20});
        static_cast<BoxZone&>(w.rt->add_component(zone, "BoxZone")).size = {16, 6, 6};
        w.live(zone);
        Object& t = w.truck({0, 0, 0});
        w.run(6, 1, 0.3f);
        w.run(4, 1, -1);
        std::vector<std::string> out = w.trace.lines;
        Vec3 p = t.position();
        out.push_back(std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z));
        return out;
    };
    auto a = run(), b = run();
    EXPECT_EQ(a, b);
    EXPECT_NE(std::find_if(a.begin(), a.end(),
                           [](auto& l) { return l.find("enter Test:Truck Test:Mud") != l.npos; }),
              a.end());
}

// The wheels meet scenery that comes and goes under a standing truck: a slab built beneath it
// lifts it onto its top, and the truck settles back on the ground once the slab is hidden or
// destroyed (the wheels keep no collider that left the world).
TEST(Vehicle, WheelsMeetScenerySetUnderAndTakenFromAStandingTruck) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "hidden");
        PhysWorld w;
        w.terrain(terrain_visual(300, 0, 4, false));
        Object& t = w.truck({0, 0, 0});
        w.run(1);
        ASSERT_NEAR(t.position().y, 0, 0.01f);
        Object& slab = w.solid("box", {0, -0.3f, 0}, {8, 1, 10});  // its top 0.2 m up
        w.run(1.5);
        EXPECT_NEAR(t.position().y, 0.2f, 0.03f);
        EXPECT_EQ(w.body(t).wheels_on_ground(), 4);
        if (destroy)
            w.rt->destroy(slab);
        else
            slab.set_active(false);
        w.run(1.5);
        EXPECT_NEAR(t.position().y, 0, 0.03f);
        EXPECT_EQ(w.body(t).wheels_on_ground(), 4);
    }
}

TEST(Vehicle, PlainBodiesRestOnTheGroundAndKeepTheirVelocity) {
    PhysWorld w;  // no terrain: the flat plane at 0
    Object& box = w.add("Box");
    box.set_local_position({0, 5, 0});
    auto& b = w.with<RigidBody>(box);
    b.size = {2, 2, 2};
    w.live(box);
    w.run(3);
    EXPECT_NEAR(box.position().y, 1, 0.05f);
    b.velocity = {0, 0, 10};
    w.run(1);
    EXPECT_NEAR(box.position().z, 10, 0.5f);  // drag 0.01 barely slows it
}

}  // namespace
}  // namespace slog::test
