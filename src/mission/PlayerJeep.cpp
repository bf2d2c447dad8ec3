/*
 * Turns trigger events from tagged zones into changes on the truck and the mission scene. Entering
 * picks one branch by the zone's tag, staying keeps the splash and mud effects on, and leaving
 * starts left_zone to clear them. Drag changes go to this vehicle's own body, while lights, mud
 * and panels are reached through game, which each trigger handler checks first. Some zones are
 * destroyed once used, and timed follow-ups run as sequences here or on the controller.
 */
#include "mission/PlayerJeep.h"

#include "mission/GamePlay1.h"
#include "platform/engine/components.h"
#include "platform/engine/runtime.h"
#include "platform/physics/physics.h"
#include "progress/carried.h"

namespace slog {

namespace {

// Drag is the game's brake; each event sets a fixed value, none restores an earlier one.
constexpr float kFree = 0.01f;
constexpr float kMud = 0.5f;
constexpr float kSpeedZone = 1.2f;
constexpr float kStuck = 3.0f;
constexpr float kFinish = 4.0f;

// Both ends are included: 2 to 4 switches three entries. There is no size check, so last has to be
// a valid index.
void set_range(RefList<Object>& list, std::size_t first, std::size_t last, bool on) {
    for (std::size_t i = first; i <= last; ++i) list[i].set_active(on);
}

}  // namespace

void PlayerJeep::describe(ClassBuilder<PlayerJeep>& b) {
    b.field("game", &PlayerJeep::game)
        .op("Neutral_Truck", &PlayerJeep::Neutral_Truck)
        .op("Stuck", &PlayerJeep::Stuck)
        .seq("Neutral", &PlayerJeep::Neutral);
}

RigidBody& PlayerJeep::body() const {
    return body_of(object());
}

void PlayerJeep::Neutral_Truck() {
    body().set_drag(kFree);
}
void PlayerJeep::Stuck() {
    body().set_drag(kStuck);
}

// A vehicle with no mission controller (the trailer levels) reacts to no zone: its levels end
// through their own events.
void PlayerJeep::on_trigger_enter(Object& zone) {
    if (!game.present()) return;
    GamePlay1& g = *game;
    Runtime& rt = runtime();
    const std::string& tag = zone.tag();
    if (tag == "light") {
        g.hidepanel[0].set_active(false);
    } else if (tag == "lighton") {
        g.li8->set_color(Light::rgba255(255, 255, 255, 255));
    } else if (tag == "restart") {
        // Set before the reload, because the next start() reads and clears it to show the notice
        // once.
        carried(rt).left_route = true;
        g.Restart();
    } else if (tag == "Finish") {
        g.UI101->set_active(false);
        g.ChaseCam->set_active(false);
        body().set_drag(kFinish);
        object().first_child().set_active(true);
        set_range(g.Finish_Point, 0, 8, false);
        g.start_sequence("Complete_Level");
    } else if (tag == "SpeedDown") {
        body().set_drag(kSpeedZone);
        g.start_sequence("Neutral_Btn");
        // The level's own mud patches: levels 0, 3 and 4 swap them, the others keep theirs.
        int level = carried(rt).mission_level;
        if (level == 0) {
            set_range(g.mud, 0, 1, false);
            set_range(g.mud, 2, 4, true);
        } else if (level == 3 || level == 4) {
            set_range(g.mud, 0, 1, true);
            set_range(g.mud, 2, 3, false);
            g.mud[4].set_active(true);
        }
        // Removing the zone makes it act once; SpeedUp, Night and Day do the same.
        rt.destroy(zone);
    } else if (tag == "SpeedUp") {
        body().set_drag(kSpeedZone);
        set_range(g.Land_Sliding, 0, 1, true);
        g.Stone_Sound->play();
        start_sequence(Neutral(), "Neutral");
        rt.destroy(zone);
    } else if (tag == "Night") {
        g.Tunnel_light[0].set_active(true);
        rt.destroy(zone);
    } else if (tag == "Day") {
        g.Tunnel_light[0].set_active(false);
        g.Tunnel_light[1].set_active(true);
        rt.destroy(zone);
        g.start_sequence("Day_Env");
    }
}

// Mud drag is set again on each call, so a drag set by Stuck inside the zone falls back from 3 to
// 0.5.
void PlayerJeep::on_trigger_stay(Object& zone) {
    if (!game.present()) return;
    const std::string& tag = zone.tag();
    if (tag == "Splash") {
        GamePlay1& g = *game;
        set_range(g.waterprticles, 0, 7, true);
        g.mud[4].set_active(true);
    } else if (tag == "mud") {
        GamePlay1& g = *game;
        body().set_drag(kMud);
        set_range(g.Mud_Stone, 0, 7, true);
        set_range(g.mud, 4, 7, true);
    }
}

void PlayerJeep::on_trigger_exit(Object& zone) {
    if (!game.present()) return;
    start_sequence(left_zone(zone.tag()), "OnTriggerExit");
}

// The tag comes by value, so the coroutine keeps its own copy and does not depend on the zone's
// string.
Seq PlayerJeep::left_zone(std::string tag) {
    if (tag == "Splash") {
        GamePlay1& g = *game;
        set_range(g.waterprticles, 0, 7, false);
        set_range(g.mud, 1, 4, false);
    } else if (tag == "mud") {
        // The brake is released at once, while the mud effects stay on for 3 s more.
        Neutral_Truck();
        co_await wait(3.0);
        GamePlay1& g = *game;
        set_range(g.Mud_Stone, 0, 7, false);
        set_range(g.mud, 4, 7, false);
    }
}

// Drag drops to 0.01 at 7 s and the stone sound stops at 14 s, both counted from the SpeedUp zone.
Seq PlayerJeep::Neutral() {
    co_await wait(7.0);
    body().set_drag(kFree);
    co_await wait(7.0);
    game->Stone_Sound->stop();
}

}  // namespace slog
