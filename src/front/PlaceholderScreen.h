#pragma once
#include "platform/engine/class_desc.h"

namespace slog {

// The back button of a screen that is not built yet.
class PlaceholderScreen : public Cloneable<PlaceholderScreen, Behaviour> {
  public:
    static void describe(ClassBuilder<PlaceholderScreen>& b);
    void Back();
};

}  // namespace slog
