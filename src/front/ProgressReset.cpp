#include "front/ProgressReset.h"

#include "platform/engine/runtime.h"
#include "progress/keys.h"

namespace slog {

void ProgressReset::describe(ClassBuilder<ProgressReset>& b) {
    b.field("panel", &ProgressReset::panel)
        .op("Ask", &ProgressReset::Ask)
        .op("Yes", &ProgressReset::Yes)
        .op("No", &ProgressReset::No);
}

void ProgressReset::Ask() {
    panel->set_active(true);
}

// A store that refused the clear keeps everything: the panel closes and the game goes on, with
// the error in the log, rather than restarting as if the progress were gone.
void ProgressReset::Yes() {
    Runtime& rt = runtime();
    panel->set_active(false);
    if (reset_progress(rt.prefs())) rt.device().relaunch();
}

void ProgressReset::No() {
    panel->set_active(false);
}

}  // namespace slog
