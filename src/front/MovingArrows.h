#pragma once
// A row of arrows lit one after another, over and over, so they seem to run.
#include "platform/engine/class_desc.h"

namespace slog {

class MovingArrows : public Cloneable<MovingArrows, Behaviour> {
  public:
    static void describe(ClassBuilder<MovingArrows>& b);

    Ref<Object> one, two, three, four;

    void on_enable() override;
    Seq load();
};

}  // namespace slog
