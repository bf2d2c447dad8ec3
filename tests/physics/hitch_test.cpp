// The physical hitch: the trailer hangs at the coupling point and swings no further than its
// limit either side of the body that tows it.
#include <cmath>

#include "physics/fixture.h"

namespace slog::test {
namespace {

constexpr float kDeg = 3.14159265f / 180;

float yaw_of(const Object& o) {
    Vec3 f = o.rotation().rotate({0, 0, 1});
    return std::atan2(f.x, f.z);
}

// A small kinematic post turning on the spot, its coupling low on its axis so the point stays
// put, and a wheeled trailer standing on the flat plane behind it.
struct Post {
    PhysWorld w;
    Object* post = nullptr;
    Object* trailer = nullptr;
    explicit Post(float max_swing) {
        post = &w.add("Post");
        post->set_local_position({0, 3, 0});
        auto& pb = w.with<RigidBody>(*post);
        pb.size = {0.4f, 0.4f, 0.4f};
        pb.is_kinematic = true;
        w.live(*post);
        trailer = &w.add("Trailer");
        trailer->set_local_position({0, 0, -3});
        auto& tb = w.with<RigidBody>(*trailer);
        tb.wheeled = true;
        tb.hitch = post->ref();
        tb.hitch_at = {0, -2, 0};
        tb.hitch_own = {0, 1, 3};
        tb.max_swing = max_swing;
        w.live(*trailer);
        w.run(0.5);
    }
    // Turns the post to `deg` over `seconds`, then holds it for a second.
    void turn(float deg, double seconds) {
        int n = static_cast<int>(seconds * 50);
        for (int i = 1; i <= n; ++i) {
            post->set_local_rotation(Quat::euler(0, deg * i / n, 0));
            w.rt->run_for(0.02);
        }
        w.run(1);
    }
    float articulation() const {
        float a = yaw_of(*trailer) - yaw_of(*post);
        while (a > 3.14159265f) a -= 2 * 3.14159265f;
        while (a < -3.14159265f) a += 2 * 3.14159265f;
        return a;
    }
    float gap() const {
        Vec3 at = post->position() + post->rotation().rotate({0, -2, 0});
        Vec3 own = trailer->position() + trailer->rotation().rotate({0, 1, 3});
        return (at - own).length();
    }
};

}  // namespace

TEST(PhysicsHitch, TheSwingStopsAtItsLimitAndTheTowerDragsTheTrailerRound) {
    // The post turns on the spot; short of the limit the trailer stands where it was, past it
    // the post drags the trailer round with it.
    struct Case {
        float limit, turn;
        float lo, hi;  // degrees the trailer itself turned
    };
    for (Case c : {Case{30, 90, 57, 90}, Case{30, -90, -90, -57}, Case{70, 60, -5, 15},
                   Case{70, 120, 47, 120}}) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << " turn " << c.turn);
        Post p(c.limit);
        EXPECT_LT(p.gap(), 0.05f);
        p.turn(c.turn, 2);
        EXPECT_LE(std::abs(p.articulation()) / kDeg, c.limit + 3);
        float turned = yaw_of(*p.trailer) / kDeg;
        EXPECT_GE(turned, c.lo);
        EXPECT_LE(turned, c.hi);
        EXPECT_LT(p.gap(), 0.1f);                        // still coupled at the hitch point
        EXPECT_NEAR(p.trailer->position().y, 0, 0.15f);  // on its wheels, not lifted
    }
}

}  // namespace slog::test

namespace slog::test {
namespace {

// A trailer set sliding sideways on flat ground, mud or grass under it: how far it skids.
float skid(bool mud) {
    PhysWorld w;
    Value::Object v{{"shape", Value(std::string("terrain"))},
                    {"size", num_list({200, 1, 200})},
                    {"cell", Value(4.0)},
                    {"height", Value(0.0)}};
    if (mud) v["mud"] = Value(Value::Array{num_list({0, 0, 40})});
    w.terrain(visual(std::move(v)));
    Object& t = w.add("Trailer");
    auto& b = w.with<RigidBody>(t);
    b.wheeled = true;
    b.mass = 800;
    b.chassis = {2.4f, 0.6f, 6};
    b.wheel_base = 1.2f;
    b.track = 2.3f;
    w.live(t);
    w.run(1);
    b.velocity = {5, 0, 0};  // across its wheels
    w.run(3);
    return t.position().x;
}

}  // namespace

TEST(PhysicsHitch, ATrailersTyresTakeTheGroundsGrip) {
    float on_grass = skid(false), in_mud = skid(true);
    EXPECT_GT(on_grass, 0.3f);  // it does slide, then its tyres catch
    EXPECT_GT(in_mud, on_grass * 1.25f);
}

}  // namespace slog::test
