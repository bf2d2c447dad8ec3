/*
 * Passes one class registry through the registration function of each module in turn, engine
 * classes first, so that a single call makes them all known to it.
 */
#include "platform/engine/platform_classes.h"

#include "platform/engine/components.h"
#include "platform/engine/enable_event.h"
#include "platform/kit/kit.h"
#include "platform/kit/notice.h"
#include "platform/kit/trailer_hitch.h"
#include "platform/physics/physics.h"

namespace slog {

void register_platform_classes(ClassRegistry& reg) {
    register_engine_classes(reg);
    register_enable_event(reg);
    register_physics_classes(reg);
    register_kit_classes(reg);
    register_notice(reg);
    register_trailer_hitch(reg);
}

}  // namespace slog
