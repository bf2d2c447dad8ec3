#pragma once
// The trailer-mission scene controller: the mission controller's level roots, start points,
// panels and reward, with a trailer coupled behind the truck, a trailer camera and the trailer
// levels' scripted events. It has no loading, intro or next-level handling of its own; the
// level's scene bindings bring truck, trailer, cameras and controls into play.
#include "platform/engine/class_desc.h"

namespace slog {

class Animator;
class AudioSource;
class Light;
class PlayerJeep;
class UIText;

class GamePlayparking : public Cloneable<GamePlayparking, Behaviour> {
  public:
    static void describe(ClassBuilder<GamePlayparking>& b);

    // Editor-set fields, in the scene's declaration order.
    Ref<Object> UI101, Pause_Panel;
    RefList<Object> Arrows, Players, Mud_Stone, waterprticles, coins, Dummay_Position, hidepanel,
        Start_Cam, Game_Panels, Finish_Point, Levels, Start_Position, Trailer_Start_Position,
        Drop_Cam, Drop_Woods, Level_Man, Man_Carry_Wood, Tunnel_light, L4_Buses, Pick_Genarator,
        Land_Sliding, mud, L8_Stones, Seat_Belt;
    Ref<Object> ChaseCam, Trailer, Skip_L1_Btn, High_Speed_Btn, High_Speed_Btn1, Trailer_Cam,
        Fade_panel, Cutting_Objects, Wood_Man, Electric_Pool, Cutting_Man, L2_Cutting_man_Cam,
        Skip_L2_Btn, L2_Dummy, Rock, L1_L2_L3_Objects, L2_L3_Objects, Genarator, TrailerWood,
        Rope_Btn, L3_L4_Buildings, Genarator_L5, Crane0, L7_Stuck_Truck, pul, rope, factory,
        L6_L7_Tree, L2_Tree, Mud_Water, Tree, L6_L7_HideMud;
    RefList<Animator> Start_Cam_Anim, Tree_L2, L2_Truck;
    Ref<Animator> L2_Man, L2_Dummy_Truck, Crane, rope1;
    Ref<AudioSource> Stone_Sound, Horn, coinsound;
    Ref<UIText> totalCoins;
    Ref<Light> li8;
    RefList<PlayerJeep> play;

    void start() override;

    // Buttons and calls from the scene.
    void Restart();
    void L1_Skip();
    void Neutral_Truck1();
    void L2_Start();
    void L7();
    void Horn_On();
    void Horn_Off();
    void Steering();
    void Touch();
    void Pause0();
    void Resume();
    void Home();

    // Sequences started by name from the levels' bindings.
    Seq Complete_Level1();
    Seq Neutral_Btn();

    // Level events (GamePlayparking_events.cpp).
    Seq L3_Finish_point();
    Seq Day_Env();
    Seq Level_Delay();
    Seq Level6_Delay();
    Seq L7_Finish_point();
    Seq L7Delay();
    Seq L8_Finish_point();
    Seq L9_Finish_point();

    // Whether this scene run has paid its reward.
    bool paid() const { return paid_; }

  private:
    // Started by level 0's opening binding only.
    Seq Delay_Cam_L1();
    Seq DelayStar();

    int level_no();
    int vehicle_index();

    bool paid_ = false;
};

}  // namespace slog
