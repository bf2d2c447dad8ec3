// A browser's device orientation as the gravity the window's tilt steering reads.

#include "host/window/device_tilt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace slog {
namespace {

// The player's tilt, right positive, as the window reads it from gravity (x right, y up).
double tilt_of(const Gravity& g) {
    return std::atan2(-g.x, g.y) * 180 / 3.14159265358979323846;
}

TEST(DeviceTilt, LevelInEveryOrientationAndTheRollFollowsTheScreen) {
    // Lying flat reads straight out of the screen.
    for (int angle : {0, 90, 180, 270, -90}) {
        Gravity g = gravity_from_orientation(0, 0, angle);
        EXPECT_NEAR(g.x, 0, 1e-4) << angle;
        EXPECT_NEAR(g.y, 0, 1e-4) << angle;
        EXPECT_NEAR(g.z, 9.80665, 1e-4) << angle;
    }
    // Upright, facing the player, tilted 20 degrees to the right, as the sensor reports it in
    // each way of holding: portrait turns the device about its y axis (gamma), landscape about
    // its x axis (beta), with opposite signs in the two landscape orientations.
    struct Case {
        int angle;
        double beta, gamma;
    } cases[] = {{0, 70, 20}, {90, 20, -70}, {270, -20, 70}, {-90, -20, 70}};
    for (const Case& c : cases) {
        Gravity g = gravity_from_orientation(c.beta, c.gamma, c.angle);
        EXPECT_GT(tilt_of(g), 5) << c.angle;
    }
    // One and the same reading steers one way held with the top to the left and the other way
    // held with it to the right.
    double left = tilt_of(gravity_from_orientation(15, -60, 90));
    double right = tilt_of(gravity_from_orientation(15, -60, 270));
    EXPECT_GT(left, 5);
    EXPECT_LT(right, -5);
}

TEST(DeviceTilt, ARollGivenAsGravityComesBackFromTheSensorsAngles) {
    // A device tilted back from upright as phones are held, rolled by a few degrees.
    for (int angle : {0, 90, 270, -90, 180})
        for (double roll : {-35.0, -10.0, 0.0, 12.5, 40.0}) {
            double r = roll * 3.14159265358979323846 / 180, back = 0.7;
            Gravity held{static_cast<float>(-std::sin(r) * std::cos(back) * 9.80665),
                         static_cast<float>(std::cos(r) * std::cos(back) * 9.80665),
                         static_cast<float>(std::sin(back) * 9.80665)};
            double beta = 0, gamma = 0;
            orientation_from_gravity(held, angle, &beta, &gamma);
            EXPECT_GE(beta, -180);
            EXPECT_LE(beta, 180);
            EXPECT_GE(gamma, -90);
            EXPECT_LT(gamma, 90);
            Gravity g = gravity_from_orientation(beta, gamma, angle);
            EXPECT_NEAR(tilt_of(g), roll, 1e-3) << angle << " " << roll;
        }
}

}  // namespace
}  // namespace slog
