#pragma once
// The route autopilot as a player at a keyboard: the smooth input it wants becomes held and
// released arrow keys. Keys are all or nothing, so part steering is dithered over the frames
// (the held fraction matches the wanted amount) and braking holds Space.
#include "host/window/ui_input.h"

namespace slog {

struct ArrowKeys {
    bool up = false, down = false, left = false, right = false, brake = false;
    bool operator==(const ArrowKeys&) const = default;
};

class KeyPilot {
  public:
    ArrowKeys next(const DriveInput& wanted);
    void reset() { steer_debt_ = 0; }

  private:
    float steer_debt_ = 0;  // wanted steering not yet given by a held key
};

}  // namespace slog
