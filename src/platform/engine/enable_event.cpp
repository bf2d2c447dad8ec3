#include "platform/engine/enable_event.h"

#include "platform/engine/runtime.h"

namespace slog {

void EnableEvent::describe(ClassBuilder<EnableEvent>& b) {
    b.field("onEnable", &EnableEvent::onEnable);
}

void EnableEvent::on_enable() {
    Runtime& rt = runtime();
    for (std::size_t i = 0; i < onEnable.size(); ++i) {
        // Each failing binding logs its error and the next still runs.
        rt.guard([&] {
            ButtonBinding& bnd = onEnable[i];
            Object& target = bnd.target.get();
            if (bnd.component.empty()) {
                target.set_active(bnd.active);
                return;
            }
            Component* c = target.get(bnd.component);
            if (!c)
                throw SceneError("EnableEvent on " + object().local_path() + ": object '" +
                                 target.local_path() + "' has no " + bnd.component);
            call_by_name(*c, bnd.op, bnd.arg);
        });
    }
}

void register_enable_event(ClassRegistry& reg) {
    register_class<EnableEvent>(reg, "EnableEvent");
}

}  // namespace slog
