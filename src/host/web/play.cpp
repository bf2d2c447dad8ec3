#include "host/web/play.h"

#include "host/web/page.h"
#include "platform/kit/kit.h"

namespace slog::web {

void BrowserPlay::after_frame(Runtime& rt) {
    if (!shown_) {
        shown_ = true;
        ready();
    }
    if (bool on = online(); on != online_) {
        online_ = on;
        rt.device().set_network(on);
    }
    // Tilt steers only where the browser reports it: where the player refused the sensor,
    // Gyro falls back to the touch controls, and says why.
    if (control_mode(rt) == ControlMode::Gyro && tilt_permission() == "denied") {
        set_control_mode(rt, ControlMode::TouchScreen);
        if (!told_no_tilt_)
            message(
                "Tilt steering needs the motion sensor, which the browser was not allowed "
                "to use: steering by touch instead.");
        told_no_tilt_ = true;
    }
}

}  // namespace slog::web
