#pragma once
// Couples a trailer to whichever truck is in play. The trailer is a wheeled body of the physical
// world: this hangs it on the hitch of the first active tractor in its list (the joint does the
// towing, so it cuts corners, runs away in reverse and jack-knifes at its swing limit), lets its
// wheels roll against a little resistance, and sets it back behind the tractor when it has lain
// upset for a while on its own.
#include "platform/engine/class_desc.h"

namespace slog {

class RigidBody;

class TrailerHitch : public Cloneable<TrailerHitch, Behaviour> {
  public:
    static void describe(ClassBuilder<TrailerHitch>& b);

    // The vehicles that can pull it; the first one active in the scene is the tractor.
    RefList<Object> tractors;
    float rolling = 0.15f;  // m/s² of rolling resistance in the trailer's wheels
    static constexpr Range kRolling{0, 10, "m/s²"};

    static constexpr float kRecoverAfter = 3;  // s upset before it is set back on its wheels

    // The active tractor, or null when none is in play.
    Object* tractor() const;
    // Articulation, radians: trailer heading minus tractor heading, positive toward +X.
    float angle() const;
    // At the joint's swing limit: the rig is folded as far as it goes.
    bool jackknifed() const;
    // The tractor's coupling point and the trailer's, in the world.
    Vec3 hitch_point(const Object& tractor) const;
    Vec3 coupling() const;

    void fixed_update() override;

  private:
    RigidBody* body() const;
    float upset_time_ = 0;
};

void register_trailer_hitch(ClassRegistry& reg);

}  // namespace slog
