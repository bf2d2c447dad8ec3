// The trailer on its hitch: it stays coupled, cuts corners, runs away when pushed and locks at
// its swing limit.
#include "fixture.h"

namespace slog::test {
namespace {

constexpr float kDeg = 3.14159265f / 180;
constexpr float kRoll = 0.15f;  // throttle that keeps the rig rolling through a turn

// Drives the truck with the given input for `seconds`, checking the coupling every frame.
float drive(Haul& h, float throttle, float steer, double seconds) {
    h.rt->input().throttle = throttle;
    h.rt->input().steer = steer;
    float worst = 0;
    double end = h.now() + seconds;
    while (h.now() < end) {
        h.rt->step(16667);
        worst = std::max(worst, flat(coupling_of(h.hitch()), h.hitch().hitch_point(h.truck())));
    }
    h.rt->input().throttle = h.rt->input().steer = 0;
    return worst;
}

TEST(TrailerHitch, FollowsCoupledStraightAndCutsInsideATurn) {
    Haul h;
    h.play(1, 2);
    EXPECT_LT(drive(h, 1, 0, 4), 1e-3);
    EXPECT_LT(std::abs(h.hitch().angle()), 1e-4);  // straight behind on a straight
    Vec3 ahead = h.truck().forward();
    Vec3 d = h.truck().position() - h.trailer().position();
    EXPECT_NEAR(dot(d, ahead), 3.4f + 3.2f, 1e-2);

    // A steady left turn on a light throttle (released, the truck would stop within a few
    // seconds): the trailer swings out of line toward the turn's centre.
    drive(h, 0, 0, 3);  // coasting down to rolling speed first, so the lap is a circle
    EXPECT_LT(drive(h, kRoll, -1, 6), 1e-3);
    float swing = h.hitch().angle();
    EXPECT_GT(swing, 5 * kDeg);  // positive: its heading lags the truck's
    EXPECT_LT(swing, 60 * kDeg);
    EXPECT_FALSE(h.hitch().jackknifed());
    // One more lap: the trailer's axle runs a tighter circle than the truck.
    std::vector<Vec3> truck_path, axle_path;
    // A whole lap by the truck's heading, so the paths' centre is the turn's.
    auto yaw = [&] { return std::atan2(h.truck().forward().x, h.truck().forward().z); };
    float turned = 0, last = yaw();
    for (int i = 0; i < 60 * 30 && std::abs(turned) < 2 * 3.14159265f; ++i) {
        drive(h, kRoll, -1, 1.0 / 60);
        float now = yaw(), step = now - last;
        if (step > 3.14159265f) step -= 2 * 3.14159265f;
        if (step < -3.14159265f) step += 2 * 3.14159265f;
        turned += step;
        last = now;
        truck_path.push_back(h.truck().position());
        const Object& t = h.trailer();
        axle_path.push_back(t.position() + t.rotation().rotate({0, 0, h.hitch().axle}));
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

TEST(TrailerHitch, ReversingFoldsItUntilItLocksAndPullingAwayStraightensIt) {
    Haul h;
    h.play(4);
    drive(h, 1, 0, 2);
    drive(h, -1, 0, 1.5);     // reverse gear brakes the rolling truck to a stop first
    drive(h, -1, 0.3f, 1.5);  // backing with a little lock: the trailer runs away to one side
    drive(h, -1, 0, 12);
    EXPECT_NEAR(std::abs(h.hitch().angle()), 70 * kDeg, 0.5 * kDeg);
    EXPECT_TRUE(h.hitch().jackknifed());
    // Locked: reversing on barely creeps, where a free truck backs off metres.
    Vec3 at = h.truck().position();
    EXPECT_LT(drive(h, -1, 0, 2), 1e-3);
    EXPECT_LT(flat(h.truck().position(), at), 0.5f);
    // Pulling forward unfolds the rig.
    drive(h, 1, 0, 10);
    EXPECT_FALSE(h.hitch().jackknifed());
    EXPECT_LT(std::abs(h.hitch().angle()), 5 * kDeg);
}

TEST(TrailerHitch, APlacedTruckTakesItsTrailerAlong) {
    Haul h;
    h.play(2, 1);
    drive(h, 1, 0.5f, 5);
    // The recovery puts the truck elsewhere: the trailer follows at the hitch, at rest.
    h.truck().set_position({100, 0, 100});
    h.truck().set_rotation(Quat::yaw(1.0f));
    h.rt->step(20000);
    EXPECT_LT(flat(coupling_of(h.hitch()), h.hitch().hitch_point(h.truck())), 1e-3);
    EXPECT_LT(std::abs(h.hitch().angle()), 1e-4);
    // It follows whichever truck is in play; with none, it stands where it is.
    h.truck().set_active(false);
    Vec3 left = h.trailer().position();
    h.rt->run_for(1);
    EXPECT_EQ(h.trailer().position(), left);
    EXPECT_EQ(h.errors(), 0);
}

}  // namespace
}  // namespace slog::test
