#pragma once
// The mission scene controller: sets up the chosen level, serves the scene's buttons, runs the
// level intros, the mid-level events and the completion that pays the reward.
#include <utility>
#include <vector>

#include "platform/engine/class_desc.h"

namespace slog {

class Animator;
class AudioSource;
class Light;
class PlayerJeep;
class UIText;

class GamePlay1 : public Cloneable<GamePlay1, Behaviour> {
  public:
    static void describe(ClassBuilder<GamePlay1>& b);

    // Editor-set fields, in the scene's declaration order.
    Ref<Object> UI101, Pause_Panel, Terain0, props, adsloading, adspanell;
    RefList<Object> Arrows, Players, Mud_Stone, waterprticles, coins, hidepanel, Start_Cam,
        Game_Panels, Finish_Point, Levels, Start_Position, Drop_Cam, Level_Man, Man_Carry_Wood,
        Tunnel_light, L4_Buses, Land_Sliding, mud, L8_Stones, Seat_Belt;
    Ref<Object> ChaseCam, load0, Skip_L1_Btn, High_Speed_Btn, High_Speed_Btn1, Fade_panel,
        Cutting_Objects, Wood_Man, Electric_Pool, Cutting_Man, L2_Cutting_man_Cam, Skip_L2_Btn,
        Rock, L1_L2_L3_Objects, L2_L3_Objects, L3_L4_Buildings, Crane0, factory, L6_L7_Tree,
        L2_Tree, Tree, L6_L7_HideMud, seat_belt_sound;
    RefList<Animator> Start_Cam_Anim, Tree_L2, L2_Truck;
    Ref<Animator> L2_Man, Crane;
    Ref<AudioSource> Stone_Sound, Horn, coinsound;
    Ref<UIText> totalCoins;
    Ref<Light> li8;
    RefList<PlayerJeep> play;

    // What the level says as it starts again after a restart zone reloaded it.
    static constexpr const char* kLeftRouteNotice = "You left the route: the level restarted";

    void start() override;

    // Buttons and calls from the scene.
    void next();
    void Restart();
    void Home();
    void Pause0();
    void Resume();
    void Horn_On();
    void Horn_Off();
    void Steering();
    void Touch();
    void Neutral_Truck1();
    void AdsCalling();
    void L1_Skip();
    void L2_Start();
    void L7();

    // Sequences started by name from the trigger handler and the level's objects.
    Seq Complete_Level();
    Seq DelayStar();
    Seq Neutral_Btn();
    Seq Day_Env();

    // Level intros (GamePlay1_intros.cpp).
    Seq LevelsDelay();
    Seq Delay_Cam_L1();
    Seq LevelsDelay1();
    Seq LevelsDelay2();
    Seq LevelsDelay3();
    Seq LevelsDelay4();
    Seq LevelsDelay5();
    Seq LevelsDelay6();
    Seq LevelsDelay7();
    Seq LevelsDelay8();
    Seq LevelsDelay9();

    // Mid-level events and finish cut-scenes (GamePlay1_events.cpp).
    Seq L3_Finish_point();
    Seq Level_Delay();
    Seq L7Delay();
    Seq L8_Finish_point();
    Seq L9_Finish_point();

    bool paused() const { return paused_; }

  private:
    enum class Completion { None, Pending, Paid };

    int level_no();
    int vehicle_index();
    Object& selected_player();
    void place_on_start(Object& player, int level);
    void hide_small_banner();

    Completion completion_ = Completion::None;
    bool paused_ = false;
    // The vehicles the pause braked, with the drag each had when the pause began.
    std::vector<std::pair<Ref<Object>, float>> pause_drags_;
};

// The rigid body of a player vehicle; a scene error when it has none.
class RigidBody;
RigidBody& body_of(Object& vehicle);

}  // namespace slog
