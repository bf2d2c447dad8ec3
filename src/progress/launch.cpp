#include "progress/launch.h"

#include "host/game_classes.h"
#include "platform/engine/runtime.h"
#include "progress/carried.h"
#include "progress/keys.h"

namespace slog {

void restore_launch_state(Runtime& rt) {
    set_control_mode(rt, control_mode_from_key(rt.prefs().get_int(keys::kMyControl)));
}

// The runner's set-up hooks: `select` writes the carried selections, a launch restores the kit.
GameHooks game_hooks() {
    GameHooks h;
    h.select = [](Runtime& rt, const std::string& kind, int n) {
        Carried& c = carried(rt);
        if (kind == "mission")
            c.mission_level = n;
        else if (kind == "parking")
            c.parking_level = n;
        else if (kind == "vehicle")
            c.vehicle = n;
    };
    h.on_launch = restore_launch_state;
    return h;
}

}  // namespace slog
