/*
 * Gathers the HUD's values from the active route and the player vehicle, and formats them as text.
 * read_hud() returns early with what it has: without a truck only the objective is set, and
 * without route points `route` stays false.
 */
#include "host/window/hud.h"

#include <algorithm>
#include <cmath>

#include "host/autopilot.h"
#include "platform/kit/kit.h"

namespace slog {

HudState read_hud(Runtime& rt, gfx::Vec3 camera_forward) {
    auto wrap = [](float a) {
        while (a > gfx::kPi) a -= 2 * gfx::kPi;
        while (a < -gfx::kPi) a += 2 * gfx::kPi;
        return a;
    };
    HudState h;
    Route* route = active_route(rt);
    if (route) h.objective = route->objective;
    Object* truck = find_player_vehicle(rt);
    if (!truck) return h;
    h.vehicle = true;
    h.ground_speed = truck->get<VehicleController>()->ground_speed();
    if (!route || route->points.size() == 0) return h;
    Vec3 at = truck->position();
    RouteProgress p = route_progress(*route, at);
    Vec3 to = route->points.items()[p.next] - at;
    h.route = true;
    // Negative line offsets count as 0, and passing the line holds the distance at 0.
    h.to_finish = std::max(0.0f, p.to_end - std::max(route->finish_before, 0.0f));
    // Headings on the ground: 0 along +Z, positive toward +X, which is right on screen.
    float view = std::atan2(camera_forward.x, camera_forward.z);
    // Subtracting two headings can leave the half-turn range: 3 - (-3) = 6 wraps to about -0.28, a
    // slight left.
    h.bearing = wrap(std::atan2(to.x, to.z) - view);
    return h;
}

std::string speed_text(float metres_per_second) {
    long kmh = std::lround(std::fabs(metres_per_second) * 3.6f);
    return std::to_string(kmh) + " km/h";
}

bool reversing(float ground_speed) {
    return ground_speed < -0.5f;
}

std::string distance_text(float metres) {
    return std::to_string(std::lround(std::max(metres, 0.0f))) + " m";
}

}  // namespace slog
