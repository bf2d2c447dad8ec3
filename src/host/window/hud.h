#pragma once
// What the HUD's readouts show, read from the vehicle kit's state each frame: the player truck's
// speed and gear, the level's objective, and the way along its route to the finish. Reading only:
// nothing here writes to the game or its trace.
#include <string>

#include "host/window/gmath.h"

namespace slog {

class Runtime;

struct HudState {
    bool vehicle = false;    // a player truck is in play
    float ground_speed = 0;  // m/s along its heading, negative in reverse
    std::string objective;   // the active route's line; empty without one
    bool route = false;      // the truck is on a level with a route
    float bearing = 0;       // radians from the camera's heading to the next route point, + right
    float to_finish = 0;     // metres along the route to its finish line
};

// `camera_forward` is the drawn camera's view direction: the arrow points the way on screen.
HudState read_hud(Runtime& rt, gfx::Vec3 camera_forward);

// The speed readout: whole km/h from metres per second, either way.
std::string speed_text(float metres_per_second);
// The reverse indicator shows while the truck rolls backwards faster than a creep.
bool reversing(float ground_speed);
// Whole metres to the finish.
std::string distance_text(float metres);

}  // namespace slog
