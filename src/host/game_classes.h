#pragma once
// Every class a scene file may name: the engine's, the game's and the demo's.
#include "progress/game.h"

namespace slog {

void register_all_classes(ClassRegistry& reg);

}  // namespace slog
