/*
 * Each update takes one of three paths: a press zeroes the speed, a held pointer sets speed and
 * direction from its movement, and a released one eases the speed towards 0.5 and keeps turning.
 */
#include "mission/TouchCameraRotation.h"

#include <cmath>

#include "platform/engine/runtime.h"

namespace slog {

void TouchCameraRotation::describe(ClassBuilder<TouchCameraRotation>&) {}

void TouchCameraRotation::turn(float degrees) {
    Object& o = object();
    o.set_local_rotation(o.local_rotation() * Quat::euler(0, degrees, 0));
}

void TouchCameraRotation::update() {
    const Input& in = runtime().input();
    if (in.pointer_down) {
        f_difX = 0;
        return;
    }
    if (!in.pointer_held) {
        if (f_difX > 0.5f) {
            f_difX -= 0.05f;
            // Takes back a step that overshoots: 0.52 would fall to 0.47, so it returns to 0.52
            // and holds there.
            if (f_difX < 0.5f) f_difX += 0.05f;
        } else if (f_difX < 0.5f) {
            f_difX += 0.05f;
        }
        turn(f_difX * static_cast<float>(i_direction) / 10.0f);
        return;
    }
    float x = in.axis("Mouse X");
    f_difX = std::abs(f_lastX - x);
    if (f_lastX < x) {
        i_direction = -1;
        turn(f_difX / -10.0f);
    } else if (f_lastX > x) {
        i_direction = 1;
        turn(f_difX / 10.0f);
    }
    f_lastX = -x;
}

}  // namespace slog
