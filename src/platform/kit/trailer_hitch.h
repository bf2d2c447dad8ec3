#pragma once
// A trailer coupled behind a tractor. The trailer's front rides on the tractor's hitch point and
// its axle trails behind, so it cuts corners and runs away from a reversing tractor as a real
// single-axle trailer does; its swing either side is limited, and at the limit the rig locks
// (jack-knifes) until the tractor pulls out of it.
#include "platform/engine/class_desc.h"

namespace slog {

class TrailerHitch : public Cloneable<TrailerHitch, Behaviour> {
  public:
    static void describe(ClassBuilder<TrailerHitch>& b);

    // The vehicles that can pull it; the first one active in the scene is the tractor.
    RefList<Object> tractors;
    Vec3 hitch{0, 0, -3.4f};  // the tractor's coupling point, in the tractor's frame
    float kingpin = 3.2f;     // trailer origin to its coupling, forward along the trailer
    float axle = -1.8f;       // trailer origin to its axle, forward along the trailer
    float max_swing = 70;     // degrees either side of straight
    // A coupling this far from the hitch is a placement, not a motion: the trailer is set
    // straight behind the tractor.
    float snap = 1.0f;

    // The active tractor, or null when none is in play.
    Object* tractor() const;
    // Articulation, radians: trailer heading minus tractor heading, positive toward +X.
    float angle() const;
    bool jackknifed() const { return jackknifed_; }
    // The hitch point of `t` in the world.
    Vec3 hitch_point(const Object& t) const;
    // Sets the trailer straight behind `t`, coupled and at rest.
    void couple(Object& t);

    // After the frame's physics steps, so the trailer meets the truck where it now is.
    void late_update() override;

  private:
    bool jackknifed_ = false;
};

void register_trailer_hitch(ClassRegistry& reg);

}  // namespace slog
