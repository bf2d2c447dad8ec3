#include "host/window/key_pilot.h"

#include <algorithm>

namespace slog {

namespace {
constexpr float kStraight = 0.02f;  // wanted steer this small is straight ahead
}

ArrowKeys KeyPilot::next(const DriveInput& wanted, float steering) {
    ArrowKeys k;
    k.up = wanted.throttle > 0.5f;
    k.down = wanted.throttle < -0.5f;
    k.brake = wanted.brake;
    float w = std::clamp(wanted.steer, -1.0f, 1.0f);
    // Released, the wheels come back toward straight by themselves.
    if (w > kStraight)
        k.right = steering < w;
    else if (w < -kStraight)
        k.left = steering > w;
    return k;
}

}  // namespace slog
