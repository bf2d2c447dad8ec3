// Before any test touches SDL: offscreen video (software GL through EGL) and the dummy audio
// driver, so the suite runs on machines without a display or a sound card.
#include <cstdlib>

namespace {
const bool kDrivers = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return true;
}();
}  // namespace

// The GL driver keeps allocations past its unload, which the leak checker cannot tell from ours.
// Only leak reports are off for this binary; address and undefined-behaviour checks stay on.
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
}
