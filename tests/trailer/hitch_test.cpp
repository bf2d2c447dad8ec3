// The trailer on its physical hitch: it stays coupled, cuts corners, runs away when pushed,
// jack-knifes at its swing limit, and goes wherever its truck is placed.
#include "fixture.h"

namespace slog::test {
namespace {

constexpr float kDeg = 3.14159265f / 180;
constexpr float kRoll = 0.3f;  // throttle that keeps the rig rolling through a turn

float gap_of(Haul& h) {
    return (coupling_of(h.hitch()) - h.hitch().hitch_point(h.truck())).length();
}

// Drives the truck with the given input for `seconds`, checking the coupling every frame; stops
// early once `until` holds. Returns the widest gap seen.
template <class Until>
float drive(Haul& h, float throttle, float steer, double seconds, Until until) {
    h.rt->input().throttle = throttle;
    h.rt->input().steer = steer;
    float worst = 0;
    double end = h.now() + seconds;
    while (h.now() < end && !until()) {
        h.rt->step(16667);
        worst = std::max(worst, gap_of(h));
    }
    h.rt->input().throttle = h.rt->input().steer = 0;
    return worst;
}
float drive(Haul& h, float throttle, float steer, double seconds) {
    return drive(h, throttle, steer, seconds, [] { return false; });
}

TEST(TrailerHitch, FollowsCoupledStraightAndCutsInsideATurn) {
    Haul h;
    h.play(1, 2);
    EXPECT_LT(gap_of(h), 0.01f);  // coupled from the start, at rest
    EXPECT_LT(drive(h, 1, 0, 4), 0.02f);
    EXPECT_LT(std::abs(h.hitch().angle()), 0.5f * kDeg);  // straight behind on a straight
    Vec3 ahead = h.truck().forward();
    Vec3 d = h.truck().position() - h.trailer().position();
    EXPECT_NEAR(dot(d, ahead), 3.4f + 5.6f, 0.05f);
    EXPECT_NEAR(dot(h.body(h.trailer()).velocity, ahead), dot(h.body(h.truck()).velocity, ahead),
                0.3f);  // pulled along at the truck's speed

    // A steady left turn on a light throttle: the trailer swings out of line toward the turn's
    // centre.
    drive(h, 0, 0, 3);  // coasting down to rolling speed first, so the lap is a circle
    EXPECT_LT(drive(h, kRoll, -1, 8), 0.02f);
    float swing = h.hitch().angle();
    EXPECT_GT(swing, 5 * kDeg);  // positive: its heading lags the truck's
    EXPECT_LT(swing, 60 * kDeg);
    EXPECT_FALSE(h.hitch().jackknifed());
    // One more lap: the trailer's axle runs a tighter circle than the truck.
    std::vector<Vec3> truck_path, axle_path;
    // A whole lap by the truck's heading, so the paths' centre is the turn's.
    auto yaw = [&] { return std::atan2(h.truck().forward().x, h.truck().forward().z); };
    float turned = 0, last = yaw();
    for (int i = 0; i < 60 * 40 && std::abs(turned) < 2 * 3.14159265f; ++i) {
        drive(h, kRoll, -1, 1.0 / 60);
        float now = yaw(), step = now - last;
        if (step > 3.14159265f) step -= 2 * 3.14159265f;
        if (step < -3.14159265f) step += 2 * 3.14159265f;
        turned += step;
        last = now;
        truck_path.push_back(h.truck().position());
        axle_path.push_back(h.trailer().position());  // its origin is the ground under its axle
    }
    ASSERT_GE(std::abs(turned), 2 * 3.14159265f);  // the truck kept turning
    Vec3 c{};
    for (Vec3 p : truck_path) c += p * (1.0f / truck_path.size());
    float truck_r = 0, axle_r = 0;
    for (std::size_t i = 0; i < truck_path.size(); ++i) {
        truck_r += flat(truck_path[i], c) / truck_path.size();
        axle_r += flat(axle_path[i], c) / axle_path.size();
    }
    EXPECT_LT(axle_r, truck_r - 0.5f);
    EXPECT_EQ(h.errors(), 0);
}

TEST(TrailerHitch, ReversingFoldsItUntilItJackknifesAndPullingAwayStraightensIt) {
    Haul h;
    h.play(4);
    // Out of the yard onto the open road first, where nothing stands in the rig's way.
    drive(h, 1, 0, 4);
    drive(h, -1, 0, 3, [&] { return dot(h.body(h.truck()).velocity, h.truck().forward()) < 0; });
    float worst = drive(h, -1, 0.3f, 1.5);  // a little lock: the trailer runs away to one side
    float widest = 0;
    worst = std::max(worst, drive(h, -1, 0, 8, [&] {
                         widest = std::max(widest, std::abs(h.hitch().angle()));
                         return h.hitch().jackknifed();
                     }));
    ASSERT_TRUE(h.hitch().jackknifed()) << "folded to " << std::abs(h.hitch().angle()) / kDeg;
    // Pushed on, the folded trailer holds at its limit and is shoved sideways across the road.
    worst = std::max(worst, drive(h, -1, 0, 2, [&] {
                         widest = std::max(widest, std::abs(h.hitch().angle()));
                         return false;
                     }));
    EXPECT_LT(widest, 76 * kDeg);
    EXPECT_GT(std::abs(h.hitch().angle()), 65 * kDeg);
    Vec3 v = h.body(h.trailer()).velocity;
    EXPECT_GT(std::abs(dot(v, h.trailer().rotation().rotate({1, 0, 0}))), 0.25f);
    EXPECT_LT(worst, 0.05f);  // the joint never let go
    // Pulling forward unfolds the rig.
    drive(h, 1, 0, 10);
    EXPECT_FALSE(h.hitch().jackknifed());
    EXPECT_LT(std::abs(h.hitch().angle()), 5 * kDeg);
    EXPECT_EQ(h.errors(), 0);
}

TEST(TrailerHitch, APlacedTruckTakesItsTrailerAlongAndAnUpsetTrailerIsSetBack) {
    Haul h;
    h.play(2, 1);
    drive(h, 1, 0.5f, 5);
    // The recovery puts the truck elsewhere (here the flat yard it left): the trailer follows
    // at the hitch, at rest.
    h.truck().set_position({0, 0, 0});
    h.truck().set_rotation(Quat::yaw(1.0f));
    h.body(h.truck()).velocity = {};
    int placed = h.trace.count("place TrailerMission:Trailer ");
    h.rt->step(20000);
    EXPECT_EQ(h.trace.count("place TrailerMission:Trailer "), placed + 1);  // traced as a placement
    auto ground_speed = [](Vec3 v) { return std::hypot(v.x, v.z); };
    EXPECT_LT(gap_of(h), 0.05f);
    EXPECT_LT(std::abs(h.hitch().angle()), 0.5f * kDeg);
    EXPECT_LT(ground_speed(h.body(h.trailer()).velocity), 0.2f);  // it was doing 8 m/s
    h.rt->run_for(1);
    EXPECT_LT(gap_of(h), 0.02f);
    EXPECT_NEAR(flat(h.trailer().position(), h.truck().position()), 3.4f + 5.6f, 0.05f);

    // Rolled onto its side about its drawbar (a placement the joint takes as it is), it lies
    // there a while, then stands behind the truck again.
    Object& trailer = h.trailer();
    h.body(trailer).hitch_snap = 5;
    Quat on_side = Quat::yaw(1.0f) * Quat::euler(0, 0, 90);
    Vec3 at = coupling_of(h.hitch());
    trailer.set_rotation(on_side);
    trailer.set_position(at - on_side.rotate(h.body(trailer).hitch_own) + Vec3{0, 0.4f, 0});
    h.rt->run_for(1);
    EXPECT_LT(h.body(trailer).up.y, 0.3f);
    h.rt->run_for(3);
    EXPECT_GT(h.body(trailer).up.y, 0.95f);
    EXPECT_LT(gap_of(h), 0.05f);

    // It follows whichever truck is in play; with none, it stands where it is.
    h.truck().set_active(false);
    Vec3 left = trailer.position();
    h.rt->run_for(1);
    EXPECT_LT(flat(trailer.position(), left), 0.05f);
    Object& other = h.gp().Players[3];
    other.set_position({-50, 0, 60});
    other.set_rotation(Quat::yaw(-0.5f));
    other.set_active(true);
    h.rt->run_for(0.5);
    EXPECT_LT((coupling_of(h.hitch()) - h.hitch().hitch_point(other)).length(), 0.05f);
    EXPECT_EQ(h.errors(), 0);
}

TEST(TrailerHitch, ARecoveredTruckBringsItsTrailerBackOnTheRoute) {
    // Rolled onto its roof off the road, the truck lies 3 s, then the kit's recovery sets it
    // upright on the nearest route point: the trailer comes along, coupled, both at rest.
    Haul h;
    h.play(3);
    drive(h, 1, 0, 3);
    Object& truck = h.truck();
    truck.set_position(truck.position() + Vec3{25, 1.5f, 0});
    truck.set_rotation(Quat::yaw(0.3f) * Quat::euler(0, 0, 180));
    h.rt->run_for(2);
    EXPECT_LT(h.body(truck).up.y, 0);  // still upset
    int placed = h.trace.count("place TrailerMission:Truck0 ");
    h.rt->run_for(2);
    ASSERT_EQ(h.trace.count("place TrailerMission:Truck0 "), placed + 1);  // recovered once
    h.rt->run_for(0.5);
    EXPECT_GT(h.body(truck).up.y, 0.95f);
    EXPECT_LT(gap_of(h), 0.05f);
    EXPECT_LT(std::abs(h.hitch().angle()), 2 * kDeg);
    EXPECT_LT(h.body(truck).velocity.length(), 0.3f);
    EXPECT_LT(h.body(h.trailer()).velocity.length(), 0.3f);
    const Route& route = *h.gp().Levels[3].get<Route>();
    float nearest = 1e9f;
    for (Vec3 p : route.points.items()) nearest = std::min(nearest, flat(p, truck.position()));
    EXPECT_LT(nearest, 0.5f);
    EXPECT_EQ(h.errors(), 0);
}

}  // namespace
}  // namespace slog::test
