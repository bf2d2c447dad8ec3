#pragma once
// The level designer's binding for "when this opens": each time the object becomes active in
// the hierarchy, its bindings run in order, as a button's would on a click.
#include "platform/engine/components.h"

namespace slog {

class EnableEvent : public Cloneable<EnableEvent, Behaviour> {
  public:
    static void describe(ClassBuilder<EnableEvent>& b);
    List<ButtonBinding> onEnable;
    void on_enable() override;
};

void register_enable_event(ClassRegistry& reg);

}  // namespace slog
