/*
 * Connects the game to its host: one function passes a single class registry through the five
 * registrars in turn, and the other returns hooks that act on whichever runtime they are handed.
 */
#include "progress/game.h"

#include "ads/register.h"
#include "front/register.h"
#include "mission/register.h"
#include "parking/register.h"
#include "parking/register_trailer.h"
#include "platform/engine/runtime.h"
#include "progress/carried.h"
#include "progress/launch.h"

namespace slog {

void register_game_classes(ClassRegistry& reg) {
    register_front_classes(reg);
    register_mission_classes(reg);
    register_parking_classes(reg);
    register_trailer_classes(reg);
    register_ads_classes(reg);
}

// The runner's set-up hooks: `select` writes the carried selections, a launch restores the kit.
GameHooks game_hooks() {
    GameHooks h;
    h.select = [](Runtime& rt, const std::string& kind, int n) {
        // A reference into the runtime's own state, so the choice outlives scene loads; an unknown
        // kind changes nothing.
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
