#include "parking/GamePlayparking.h"

#include "mission/PlayerJeep.h"
#include "platform/engine/components.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics.h"
#include "progress/carried.h"
#include "progress/keys.h"
#include "progress/scenes.h"

namespace slog {

#define SLOG_FIELD(name) b.field(#name, &GamePlayparking::name)
void GamePlayparking::describe(ClassBuilder<GamePlayparking>& b) {
    SLOG_FIELD(UI101);
    SLOG_FIELD(Pause_Panel);
    SLOG_FIELD(Arrows);
    SLOG_FIELD(Players);
    SLOG_FIELD(Mud_Stone);
    SLOG_FIELD(waterprticles);
    SLOG_FIELD(coins);
    SLOG_FIELD(Dummay_Position);
    SLOG_FIELD(hidepanel);
    SLOG_FIELD(Start_Cam);
    SLOG_FIELD(Game_Panels);
    SLOG_FIELD(Finish_Point);
    SLOG_FIELD(Levels);
    SLOG_FIELD(Start_Position);
    SLOG_FIELD(Trailer_Start_Position);
    SLOG_FIELD(Drop_Cam);
    SLOG_FIELD(Drop_Woods);
    SLOG_FIELD(Level_Man);
    SLOG_FIELD(Man_Carry_Wood);
    SLOG_FIELD(Tunnel_light);
    SLOG_FIELD(L4_Buses);
    SLOG_FIELD(Pick_Genarator);
    SLOG_FIELD(Land_Sliding);
    SLOG_FIELD(mud);
    SLOG_FIELD(L8_Stones);
    SLOG_FIELD(Seat_Belt);
    SLOG_FIELD(ChaseCam);
    SLOG_FIELD(Trailer);
    SLOG_FIELD(Skip_L1_Btn);
    SLOG_FIELD(High_Speed_Btn);
    SLOG_FIELD(High_Speed_Btn1);
    SLOG_FIELD(Trailer_Cam);
    SLOG_FIELD(Fade_panel);
    SLOG_FIELD(Cutting_Objects);
    SLOG_FIELD(Wood_Man);
    SLOG_FIELD(Electric_Pool);
    SLOG_FIELD(Cutting_Man);
    SLOG_FIELD(L2_Cutting_man_Cam);
    SLOG_FIELD(Skip_L2_Btn);
    SLOG_FIELD(L2_Dummy);
    SLOG_FIELD(Rock);
    SLOG_FIELD(L1_L2_L3_Objects);
    SLOG_FIELD(L2_L3_Objects);
    SLOG_FIELD(Genarator);
    SLOG_FIELD(TrailerWood);
    SLOG_FIELD(Rope_Btn);
    SLOG_FIELD(L3_L4_Buildings);
    SLOG_FIELD(Genarator_L5);
    SLOG_FIELD(Crane0);
    SLOG_FIELD(L7_Stuck_Truck);
    SLOG_FIELD(pul);
    SLOG_FIELD(rope);
    SLOG_FIELD(factory);
    SLOG_FIELD(L6_L7_Tree);
    SLOG_FIELD(L2_Tree);
    SLOG_FIELD(Mud_Water);
    SLOG_FIELD(Tree);
    SLOG_FIELD(L6_L7_HideMud);
    SLOG_FIELD(Start_Cam_Anim);
    SLOG_FIELD(Tree_L2);
    SLOG_FIELD(L2_Truck);
    SLOG_FIELD(L2_Man);
    SLOG_FIELD(L2_Dummy_Truck);
    SLOG_FIELD(Crane);
    SLOG_FIELD(rope1);
    SLOG_FIELD(Stone_Sound);
    SLOG_FIELD(Horn);
    SLOG_FIELD(coinsound);
    SLOG_FIELD(totalCoins);
    SLOG_FIELD(li8);
    SLOG_FIELD(play);
#undef SLOG_FIELD
    b.op("Restart", &GamePlayparking::Restart)
        .op("L1_Skip", &GamePlayparking::L1_Skip)
        .op("Neutral_Truck1", &GamePlayparking::Neutral_Truck1)
        .op("L2_Start", &GamePlayparking::L2_Start)
        .op("L7", &GamePlayparking::L7)
        .op("Horn_On", &GamePlayparking::Horn_On)
        .op("Horn_Off", &GamePlayparking::Horn_Off)
        .op("Steering", &GamePlayparking::Steering)
        .op("Touch", &GamePlayparking::Touch)
        .op("Pause0", &GamePlayparking::Pause0)
        .op("Resume", &GamePlayparking::Resume)
        .op("Home", &GamePlayparking::Home);
    b.seq("Delay_Cam_L1", &GamePlayparking::Delay_Cam_L1)
        .seq("Complete_Level1", &GamePlayparking::Complete_Level1)
        .seq("DelayStar", &GamePlayparking::DelayStar)
        .seq("Neutral_Btn", &GamePlayparking::Neutral_Btn)
        .seq("L3_Finish_point", &GamePlayparking::L3_Finish_point)
        .seq("Day_Env", &GamePlayparking::Day_Env)
        .seq("Level_Delay", &GamePlayparking::Level_Delay)
        .seq("Level6_Delay", &GamePlayparking::Level6_Delay)
        .seq("L7_Finish_point", &GamePlayparking::L7_Finish_point)
        .seq("L7Delay", &GamePlayparking::L7Delay)
        .seq("L8_Finish_point", &GamePlayparking::L8_Finish_point)
        .seq("L9_Finish_point", &GamePlayparking::L9_Finish_point);
}

// Trailer level n is mission level n hauling a trailer: one number picks the level root, the
// start point and the completion key, so the level that was played is the one marked done.
int GamePlayparking::level_no() {
    return carried(runtime()).mission_level;
}
int GamePlayparking::vehicle_index() {
    return carried(runtime()).vehicle;
}

void GamePlayparking::start() {
    Runtime& rt = runtime();
    rt.set_time_scale(1);
    rt.device().set_target_frame_rate(0);
    rt.set_volume(1);
    UI101->set_active(false);
    Levels[level_no()].set_active(true);
    if (auto* ads = ads_manager(rt)) ads->Hide_Left_SmallBannerEvent();
}

// The pause and complete panels' medium banner goes with them, as `Home` takes it: left up
// through the reload it would sit over the steering buttons of the level that starts.
void GamePlayparking::Restart() {
    Runtime& rt = runtime();
    rt.load_scene(rt.active_scene_index());
    if (auto* ads = ads_manager(rt)) ads->HideMediumBannerEvent();
}

void GamePlayparking::L1_Skip() {
    Start_Cam[0].set_active(false);
    ChaseCam->set_active(true);
    Skip_L1_Btn->set_active(false);
    stop_all_sequences();
    UI101->set_active(true);
    Arrows[0].set_active(true);
}

void GamePlayparking::Neutral_Truck1() {
    play[vehicle_index()].Neutral_Truck();
}

void GamePlayparking::L2_Start() {
    L2_Dummy->set_active(false);
    ChaseCam->set_active(true);
    Cutting_Objects->set_active(false);
    Wood_Man->set_active(false);
    L2_Tree->set_active(true);

    Object& truck = Players[vehicle_index()];
    Object& truck_start = Start_Position[level_no()];
    truck.set_position(truck_start.position());
    truck.set_rotation(truck_start.rotation());
    Object& trailer_start = Trailer_Start_Position[0];
    Trailer->set_position(trailer_start.position());
    Trailer->set_rotation(trailer_start.rotation());
    // Placed means at rest: a truck moved here mid-run does not carry its speed along.
    for (Object* o : {&truck, &Trailer.get()})
        if (auto* body = o->get<RigidBody>()) body->velocity = {};
    truck.set_active(true);
    Trailer->set_active(true);
    Arrows[1].set_active(true);

    auto* cam = Trailer_Cam->get<ChaseCamera>();
    if (!cam)
        throw SceneError("GamePlayparking.Trailer_Cam: '" + Trailer_Cam->local_path() +
                         "' has no ChaseCamera");
    // The camera follows whichever truck the garage handed over.
    cam->target = truck.ref();
    cam->set(16, 4);
}

void GamePlayparking::L7() {
    start_sequence(L7Delay(), "L7Delay");
}

void GamePlayparking::Horn_On() {
    Horn->play();
}
void GamePlayparking::Horn_Off() {
    Horn->stop();
}

void GamePlayparking::Steering() {
    choose_control_mode(runtime(), ControlMode::SteeringWheel);
}

void GamePlayparking::Touch() {
    choose_control_mode(runtime(), ControlMode::TouchScreen);
}

// The pause stops the clock: every level event holds at its wait and the trucks stand still.
void GamePlayparking::Pause0() {
    Pause_Panel->set_active(true);
    Runtime& rt = runtime();
    rt.set_time_scale(0);
    if (auto* ads = ads_manager(rt)) {
        ads->LoadMediumBanner();
        ads->ShowMediumBanner(BannerPosition::BottomLeft);
        ads->ShowInterstitialAd();
    }
}

void GamePlayparking::Resume() {
    Pause_Panel->set_active(false);
    Runtime& rt = runtime();
    rt.set_time_scale(1);
    if (auto* ads = ads_manager(rt)) ads->HideMediumBannerEvent();
}

void GamePlayparking::Home() {
    Runtime& rt = runtime();
    rt.load_scene(scenes::kMainMenu);
    if (auto* ads = ads_manager(rt)) ads->HideMediumBannerEvent();
}

Seq GamePlayparking::Neutral_Btn() {
    co_await wait(3.0);
    High_Speed_Btn->set_active(true);
    High_Speed_Btn1->set_active(false);
}

// A scene run pays once: the first completion whose store write goes through pays and shows the
// panel; later ones end at their wait. One stopped before paying, or whose write failed, leaves
// the run unpaid, so the level can still be finished. A reload builds a fresh controller.
Seq GamePlayparking::Complete_Level1() {
    if (paid_) co_return;
    co_await wait(3.0);
    if (paid_) co_return;
    // Reward and level flag go in one group: the panel shows only what was really stored.
    if (!record_mission_completion(runtime().prefs(), level_no())) co_return;
    paid_ = true;
    Game_Panels[0].set_active(true);
    totalCoins->set_text(std::to_string(kLevelReward));
    start_sequence(DelayStar(), "DelayStar");
    if (auto* ads = ads_manager(runtime())) {
        ads->LoadMediumBanner();
        ads->showmediumbanner();
        ads->ShowInterstitialAd();
    }
}

// The coins of the complete panel, then the scene falls silent and still until it is left.
Seq GamePlayparking::DelayStar() {
    co_await wait(0.2);
    coins[0].set_active(true);
    coinsound->play();
    co_await wait(0.2);
    coinsound->play();
    coins[1].set_active(true);
    co_await wait(0.2);
    coinsound->play();
    coins[2].set_active(true);
    co_await wait(1.5);
    Runtime& rt = runtime();
    rt.set_volume(0);
    rt.set_time_scale(0);
}

}  // namespace slog
