/*
 * Turns the stored integer into a control mode and sets it on the runtime.
 */
#include "progress/launch.h"

#include "platform/engine/runtime.h"
#include "progress/carried.h"
#include "progress/keys.h"

namespace slog {

void restore_launch_state(Runtime& rt) {
    set_control_mode(rt, control_mode_from_key(rt.prefs().get_int(keys::kMyControl)));
}

}  // namespace slog
