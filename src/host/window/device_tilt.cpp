#include "host/window/device_tilt.h"

#include <cmath>

namespace slog {

namespace {

constexpr double kGravity = 9.80665;
constexpr double kDeg = 3.14159265358979323846 / 180;

// The quarter turns of the screen, 0..3 (angles the page reports are multiples of 90).
int quarters(int screen_angle) {
    int q = static_cast<int>(std::lround(screen_angle / 90.0)) % 4;
    return q < 0 ? q + 4 : q;
}

}  // namespace

Gravity gravity_from_orientation(double beta_deg, double gamma_deg, int screen_angle) {
    // Up in the device's frame for the sensor's rotation R = Rz(alpha) Rx(beta) Ry(gamma): the
    // third row of R (alpha turns about the vertical and leaves it alone).
    double b = beta_deg * kDeg, g = gamma_deg * kDeg;
    double dx = -std::sin(g) * std::cos(b), dy = std::sin(b), dz = std::cos(g) * std::cos(b);
    // Screen x and y are the device's turned by the screen's angle.
    double sx = dx, sy = dy;
    switch (quarters(screen_angle)) {
        case 1:
            sx = -dy, sy = dx;
            break;
        case 2:
            sx = -dx, sy = -dy;
            break;
        case 3:
            sx = dy, sy = -dx;
            break;
        default:
            break;
    }
    return {static_cast<float>(sx * kGravity), static_cast<float>(sy * kGravity),
            static_cast<float>(dz * kGravity)};
}

void orientation_from_gravity(const Gravity& g, int screen_angle, double* beta_deg,
                              double* gamma_deg) {
    double len = std::sqrt(double(g.x) * g.x + double(g.y) * g.y + double(g.z) * g.z);
    if (len == 0) {
        *beta_deg = *gamma_deg = 0;
        return;
    }
    double sx = g.x / len, sy = g.y / len, dz = g.z / len;
    double dx = sx, dy = sy;
    switch (quarters(screen_angle)) {
        case 1:
            dx = sy, dy = -sx;
            break;
        case 2:
            dx = -sx, dy = -sy;
            break;
        case 3:
            dx = -sy, dy = sx;
            break;
        default:
            break;
    }
    *beta_deg = std::asin(std::fmax(-1.0, std::fmin(1.0, dy))) / kDeg;
    *gamma_deg = std::atan2(-dx, dz) / kDeg;
}

}  // namespace slog
