/*
 * Registers a behaviour whose onEnable list is described as a field and run through run_bindings,
 * labelled with the object's path.
 */
#include "platform/engine/enable_event.h"

#include "platform/engine/runtime.h"

namespace slog {

void EnableEvent::describe(ClassBuilder<EnableEvent>& b) {
    b.field("onEnable", &EnableEvent::onEnable);
}

void EnableEvent::on_enable() {
    run_bindings(runtime(), onEnable, "EnableEvent on " + object().local_path());
}

void register_enable_event(ClassRegistry& reg) {
    register_class<EnableEvent>(reg, "EnableEvent");
}

}  // namespace slog
