#pragma once
// Every class a scene file may name: the engine's, the game's and the demo's.
#include "progress/game.h"

namespace slog {

void register_all_classes(ClassRegistry& reg);
// A registry of all of them, built on first use and kept for the process (tools, benchmarks).
const ClassRegistry& all_classes();

}  // namespace slog
