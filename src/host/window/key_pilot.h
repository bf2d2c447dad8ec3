#pragma once
// The route autopilot as a player at a keyboard: the smooth input it wants becomes held and
// released arrow keys. The kit turns the front wheels toward the held key's full lock at a
// fixed rate, and back toward straight when no key is held, so part steering is a tapped key:
// held while the wheels are short of the wanted angle, released once they reach it. Braking
// holds Space.
#include "host/window/ui_input.h"

namespace slog {

struct ArrowKeys {
    bool up = false, down = false, left = false, right = false, brake = false;
    bool operator==(const ArrowKeys&) const = default;
};

class KeyPilot {
  public:
    // `steering`: where the front wheels point now, as a fraction of the lock (-1 left to 1
    // right), the same measure as the wanted steer.
    ArrowKeys next(const DriveInput& wanted, float steering);
};

}  // namespace slog
