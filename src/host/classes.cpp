/*
 * Fills a registry with the platform, game and demo classes, in that order: either one the caller
 * owns or a shared one.
 */
#include "host/demo.h"
#include "host/game_classes.h"
#include "platform/engine/class_desc.h"
#include "platform/engine/platform_classes.h"

namespace slog {

void register_all_classes(ClassRegistry& reg) {
    register_platform_classes(reg);
    register_game_classes(reg);
    register_demo_classes(reg);
}

const ClassRegistry& all_classes() {
    static ClassRegistry reg = [] {
        ClassRegistry r;
        register_all_classes(r);
        return r;
    }();
    return reg;
}

}  // namespace slog
