#pragma once
// The trigger handler on each parking vehicle: the goal bay parks it, a kerb, wall or cone ends
// the attempt.
#include "platform/engine/class_desc.h"

namespace slog {

class ParkingMode;

class ParkingPlayerScript : public Cloneable<ParkingPlayerScript, Behaviour> {
  public:
    static void describe(ClassBuilder<ParkingPlayerScript>& b);

    Ref<ParkingMode> park;

    void on_trigger_enter(Object& zone) override;
    void Add();
};

}  // namespace slog
