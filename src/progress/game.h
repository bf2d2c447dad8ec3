#pragma once
// The game as a host sees it: every class its scene files name, and the set-up hooks that the
// runner's scripts use. The host includes this; it knows no game class itself.
#include <functional>
#include <string>

namespace slog {

class ClassRegistry;
class Runtime;

// The classes of every game folder (front end, missions, parking, ads).
void register_game_classes(ClassRegistry& reg);

struct GameHooks {
    // `select mission|parking|vehicle N`: sets a carried selection of the running game.
    std::function<void(Runtime&, const std::string& kind, int n)> select;
    // Runs on every new runtime before build index 0 is loaded (launch and relaunch).
    std::function<void(Runtime&)> on_launch;
};
GameHooks game_hooks();

}  // namespace slog
