// The autopilot at the keyboard: tapped arrow keys must give the kit's front wheels the part
// lock the autopilot wants, though the wheels swing back toward straight whenever no key is
// held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/window/key_pilot.h"

namespace slog {
namespace {

// The kit's steering: the wheels turn toward the held key's full lock, or toward straight,
// by a fixed step a frame (here as a fraction of the lock).
float steer_toward(float now, const ArrowKeys& k, float step) {
    float target = k.right ? 1.0f : k.left ? -1.0f : 0.0f;
    return now + std::clamp(target - now, -step, step);
}

TEST(KeyPilot, TappedKeysHoldTheWheelsAtTheWantedPartLock) {
    for (float step : {0.04f, 0.12f})
        for (float want : {0.3f, -0.6f, 1.0f, 0.0f, -0.05f}) {
            SCOPED_TRACE(testing::Message() << "want " << want << " step " << step);
            KeyPilot pilot;
            float wheels = want > 0 ? -0.5f : 0.5f;  // starting the wrong way
            double sum = 0;
            int n = 0;
            for (int frame = 0; frame < 400; ++frame) {
                ArrowKeys k = pilot.next({1, want, false}, wheels);
                EXPECT_FALSE(k.left && k.right);
                EXPECT_TRUE(k.up);
                wheels = steer_toward(wheels, k, step);
                if (frame >= 100) sum += wheels, ++n;
            }
            EXPECT_NEAR(sum / n, want, step);
        }
}

TEST(KeyPilot, ThrottleReverseAndBrakeAreHeldKeys) {
    KeyPilot pilot;
    EXPECT_EQ(pilot.next({1, 0, false}, 0), (ArrowKeys{true, false, false, false, false}));
    EXPECT_EQ(pilot.next({-1, 0, false}, 0), (ArrowKeys{false, true, false, false, false}));
    EXPECT_EQ(pilot.next({0, 0, true}, 0), (ArrowKeys{false, false, false, false, true}));
    EXPECT_EQ(pilot.next({0.2f, 0, false}, 0), ArrowKeys{});  // a light touch is no key
}

}  // namespace
}  // namespace slog
