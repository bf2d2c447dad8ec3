#include "platform/engine/platform_classes.h"

#include "platform/engine/components.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics.h"

namespace slog {

void register_platform_classes(ClassRegistry& reg) {
    register_engine_classes(reg);
    register_physics_classes(reg);
    register_kit_classes(reg);
}

}  // namespace slog
