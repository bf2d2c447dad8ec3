/*
 * Enters three behaviours in the class registry, each under a string equal to its C++ class name.
 */
#include "mission/register.h"

#include "mission/GamePlay1.h"
#include "mission/PlayerJeep.h"
#include "mission/TouchCameraRotation.h"

namespace slog {

void register_mission_classes(ClassRegistry& reg) {
    register_class<GamePlay1>(reg, "GamePlay1");
    register_class<PlayerJeep>(reg, "PlayerJeep");
    register_class<TouchCameraRotation>(reg, "TouchCameraRotation");
}

}  // namespace slog
