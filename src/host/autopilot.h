#pragma once
// Drives the active player vehicle along the active level's route through the vehicle kit's
// inputs, as a steady player would: follow the line a little way ahead (pure pursuit, so turns
// begin before their corners), full throttle on the straights, slow enough for each bend that the
// speed-narrowed lock still takes it, brake at the end. Deterministic: the same state gives the
// same input.
#include <cstddef>

#include "platform/engine/runtime.h"

namespace slog {

class Autopilot {
  public:
    enum class State { Driving, Arrived, NoVehicle, NoRoute };

    // Sets the input for the next frame; false when the route's end is reached (throttle 0,
    // brake on) or when there is nothing to drive.
    bool step(Runtime& rt);
    State state() const { return state_; }
    // Index of the route point being driven to.
    std::size_t next_point() const { return next_; }
    // The vehicle being driven, as of the last step.
    Object* vehicle() const { return vehicle_.present() ? vehicle_.raw() : nullptr; }

  private:
    State state_ = State::Driving;
    Ref<Object> vehicle_, route_;
    std::size_t next_ = 0;
};

// The first active object tagged "Player" with a VehicleController in the active scene.
Object* find_player_vehicle(Runtime& rt);

}  // namespace slog
