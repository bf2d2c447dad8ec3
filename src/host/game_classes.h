#pragma once
// What the host needs from the game without knowing any game class: its class descriptions and
// a few set-up hooks for scripts. The game folders define these.
#include <functional>
#include <string>

namespace slog {

class ClassRegistry;
class Runtime;

void register_front_classes(ClassRegistry& reg);
void register_mission_classes(ClassRegistry& reg);

struct GameHooks {
    // `select mission|parking|vehicle N`: sets a carried selection of the running game.
    std::function<void(Runtime&, const std::string& kind, int n)> select;
    // Runs on every new runtime before build index 0 is loaded (launch and relaunch).
    std::function<void(Runtime&)> on_launch;
};
GameHooks game_hooks();

// Every class a scene file may name: engine, physics and kit, the game's, and the demo's.
void register_all_classes(ClassRegistry& reg);

}  // namespace slog
