#pragma once
// The trigger handler on every player vehicle: the tagged zones along a route brake or release
// the truck, switch lights and effects of the mission controller, and end the level.
#include <string>

#include "platform/engine/class_desc.h"

namespace slog {

class GamePlay1;
class RigidBody;

class PlayerJeep : public Cloneable<PlayerJeep, Behaviour> {
  public:
    static void describe(ClassBuilder<PlayerJeep>& b);

    Ref<GamePlay1> game;

    void on_trigger_enter(Object& zone) override;
    void on_trigger_stay(Object& zone) override;
    void on_trigger_exit(Object& zone) override;

    void Neutral_Truck();
    void Stuck();
    Seq Neutral();

  private:
    Seq left_zone(std::string tag);
    RigidBody& body() const;
};

}  // namespace slog
