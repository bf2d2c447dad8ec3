#pragma once
// The settings' "Reset progress": a confirmation panel, then coins, completed levels and owned
// vehicles are cleared and the game starts again at the splash. The privacy acceptance and the
// player's choices (music, controls) stay.
#include "platform/engine/class_desc.h"

namespace slog {

class ProgressReset : public Cloneable<ProgressReset, Behaviour> {
  public:
    static void describe(ClassBuilder<ProgressReset>& b);

    Ref<Object> panel;  // the confirmation

    void Ask();
    void Yes();
    void No();
};

}  // namespace slog
