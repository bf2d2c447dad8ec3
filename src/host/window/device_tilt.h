#pragma once
// A browser's device orientation (the browser's event: beta turns the device about its x axis, the short side,
// positive with the top edge raised; gamma about its y axis, positive with the right edge
// lowered) as gravity in the frame of the screen as the page shows it, and back. The screen's
// angle is the page's (0 upright, 90 with the device's top to the left, 270 or -90 with it to
// the right, 180 upside down), so the same sensor reading steers one way in one landscape
// orientation and the other way in the other. Gravity is read as pointing up (m/s²), x to the
// right and y up as the player holds the device, z out of the screen, as an accelerometer has it.
namespace slog {

struct Gravity {
    float x = 0, y = 0, z = 0;
};

Gravity gravity_from_orientation(double beta_deg, double gamma_deg, int screen_angle);
// The beta and gamma a device reports when it feels `g` (screen frame) at `screen_angle`.
void orientation_from_gravity(const Gravity& g, int screen_angle, double* beta_deg,
                              double* gamma_deg);

}  // namespace slog
