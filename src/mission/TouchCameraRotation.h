#pragma once
// Spins its object about its own up axis: a horizontal drag turns it, and after release it
// coasts down to a slow steady turn in the direction of the last drag. All amounts are per
// frame, so the turn rate follows the frame rate.
#include "platform/engine/class_desc.h"

namespace slog {

class TouchCameraRotation : public Cloneable<TouchCameraRotation, Behaviour> {
  public:
    static void describe(ClassBuilder<TouchCameraRotation>& b);
    void update() override;

    float last_x() const { return f_lastX; }
    float speed() const { return f_difX; }
    int direction() const { return i_direction; }

  private:
    void turn(float degrees);

    float f_lastX = 0;    // the negated pointer movement of the previous dragged frame
    float f_difX = 0.5f;  // turn speed, tenths of a degree per frame
    int i_direction = 1;  // 1 or -1
};

}  // namespace slog
