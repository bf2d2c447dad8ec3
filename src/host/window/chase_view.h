#pragma once
// Where the window draws a chase camera from: behind its truck at the distance and height the
// game set (a truck with a trailer is framed with the trailer, from behind the middle of the
// rig), pulled in front of whatever solid stands between them and never under the ground. The
// pull-in is instant and the way back out eased, so the view never passes through a rock. The
// kit's camera object and its settings are left as the game set them; nothing is traced.
#include <optional>

#include "host/window/gmath.h"

namespace slog {

class Runtime;
class ChaseCamera;

// What one chase camera carries from frame to frame.
struct ChaseView {
    float pulled = -1;  // metres from the look point to the camera; -1 before the first frame
    double at = 0;      // unscaled time of that frame
};

struct ChaseShot {
    gfx::Vec3 position;
    gfx::Quat rotation;
};

// Nothing when the camera has no active target.
std::optional<ChaseShot> chase_shot(Runtime& rt, const ChaseCamera& cam, ChaseView& view);

}  // namespace slog
