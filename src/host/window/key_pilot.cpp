#include "host/window/key_pilot.h"

#include <algorithm>

namespace slog {

ArrowKeys KeyPilot::next(const DriveInput& wanted) {
    ArrowKeys k;
    k.up = wanted.throttle > 0.5f;
    k.down = wanted.throttle < -0.5f;
    k.brake = wanted.brake;
    steer_debt_ += std::clamp(wanted.steer, -1.0f, 1.0f);
    if (steer_debt_ >= 0.5f) {
        k.right = true;
        steer_debt_ -= 1;
    } else if (steer_debt_ <= -0.5f) {
        k.left = true;
        steer_debt_ += 1;
    }
    return k;
}

}  // namespace slog
