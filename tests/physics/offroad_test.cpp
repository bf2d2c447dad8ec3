// Leaving the road on every mission level: full throttle for two minutes in eight headings
// from the start point, and at full lock both ways. The truck stays on the ground, inside the
// world, whatever it meets.
#include <cmath>

#include "mission/fixture.h"

namespace slog::test {
namespace {

struct Run {
    float heading_deg;  // from the start point's own heading
    float steer;
};

class OffRoad : public ::testing::TestWithParam<int> {};

void drive_off_road(int level, Run run) {
    Game g;
    g.play(level);
    g.rt->run_for(1);
    Object& truck = g.gp().Players[0];
    truck.set_rotation(Quat::yaw(run.heading_deg * 3.14159265f / 180) * truck.rotation());
    Input& in = g.rt->input();
    Physics& ph = g.rt->physics();
    for (int s = 0; s < 120; ++s) {
        in.throttle = 1;
        in.steer = run.steer;
        g.rt->run_for(1);
        // A restart zone reloads the level: follow whichever truck plays now.
        Object& t = g.gp().Players[0];
        Vec3 p = t.position();
        ASSERT_TRUE(ph.inside_world(p)) << "second " << s << " at " << p.x << " " << p.z;
        ASSERT_GT(p.y, *ph.ground_height(p.x, p.z) - 1.5f) << "second " << s;
    }
    in.throttle = in.steer = 0;
    Object& t = g.gp().Players[0];
    auto& body = *t.get<RigidBody>();
    // Upset at the end of the run: it is set back within the recovery time.
    g.rt->run_until([&] { return body.wheels_on_ground() >= 3 && body.up.y > 0.5f; },
                    VehicleController::kRecoverAfter + 2);
    EXPECT_GE(body.wheels_on_ground(), 3);
    EXPECT_GT(body.up.y, 0.5f);
    EXPECT_TRUE(ph.inside_world(t.position()));
}

TEST_P(OffRoad, EightHeadingsAndFullLockKeepTheTruckOnTheGround) {
    int level = GetParam();
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE("heading " + std::to_string(k * 45));
        drive_off_road(level, {k * 45.0f, 0});
    }
    for (float steer : {-1.0f, 1.0f}) {
        SCOPED_TRACE("full lock " + std::to_string(steer));
        drive_off_road(level, {0, steer});
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, OffRoad, ::testing::Range(0, 10));

}  // namespace
}  // namespace slog::test
