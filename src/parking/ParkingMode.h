#pragma once
// The parking scene controller: sets up the chosen parking level with its own vehicle, serves
// the in-level buttons, and turns the vehicle's goal or fail zone into the complete panel and
// its reward, or a fade and a reload.
#include <utility>
#include <vector>

#include "platform/engine/class_desc.h"

namespace slog {

class UIText;

class ParkingMode : public Cloneable<ParkingMode, Behaviour> {
  public:
    static void describe(ClassBuilder<ParkingMode>& b);

    Ref<Object> UI101, fadepanel, load0, adsloading, adspanell;
    RefList<Object> Levels, panels, player, player_Pos, coins;
    Ref<UIText> totalCoins;

    void start() override;

    void AdsCalling();
    void Next();
    void Complete1();
    void Pause();
    void Resume();
    void Restart();
    void Home();
    void Fail();
    void Steering();
    void Touch();

    Seq LevelDelay();
    Seq DelayStar();
    Seq Delay0();

    enum class Outcome { None, Goal, Fail };
    // The vehicle's trigger handler reports the first goal or fail zone of the run; false when
    // the run already has its outcome and the zone is to be ignored.
    bool claim_outcome(Outcome o, Object& vehicle);
    Outcome outcome() const { return outcome_; }
    bool paused() const { return paused_; }

    // Which vehicle level n uses (-1: none) and whether it is placed before it is activated.
    struct LevelVehicle {
        int vehicle;
        bool place_first;
    };
    static LevelVehicle vehicle_for_level(int n);

  private:
    int level_no();

    Outcome outcome_ = Outcome::None;
    bool paid_ = false;
    bool stars_ = false;
    bool paused_ = false;
    // The vehicles the pause braked, with the drag each had when the pause began.
    std::vector<std::pair<Ref<Object>, float>> pause_drags_;
};

}  // namespace slog
