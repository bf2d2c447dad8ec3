/*
 * Runs one play of a mission level: start() reads the level and vehicle numbers from the carried
 * state, switches on the level root, starts that level's intro and puts the chosen vehicle on its
 * start point. Buttons, zones and timers then call in, partly by the names that describe()
 * registers. A finish runs Complete_Level, which stores the reward and goes on to DelayStar.
 * Moving to the next level means raising the carried number and loading the same scene again, so
 * the completion and pause state begin afresh.
 */
#include "mission/GamePlay1.h"

#include <algorithm>
#include <iterator>

#include "mission/PlayerJeep.h"
#include "platform/engine/components.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics.h"
#include "progress/carried.h"
#include "progress/keys.h"
#include "progress/scenes.h"

namespace slog {

namespace {
// Doubles as the mark of a paused vehicle: Resume restores a drag only where it still reads
// exactly this value, so nothing else should set 10. The zone drags in PlayerJeep.cpp stay at 4 or
// below.
constexpr float kPauseDrag = 10.0f;
}  // namespace

// The field is registered under the member's own spelling, so renaming a member renames the field
// as well.
#define SLOG_FIELD(name) b.field(#name, &GamePlay1::name)
void GamePlay1::describe(ClassBuilder<GamePlay1>& b) {
    SLOG_FIELD(UI101);
    SLOG_FIELD(Pause_Panel);
    SLOG_FIELD(Terain0);
    SLOG_FIELD(props);
    SLOG_FIELD(adsloading);
    SLOG_FIELD(adspanell);
    SLOG_FIELD(Arrows);
    SLOG_FIELD(Players);
    SLOG_FIELD(Mud_Stone);
    SLOG_FIELD(waterprticles);
    SLOG_FIELD(coins);
    SLOG_FIELD(hidepanel);
    SLOG_FIELD(Start_Cam);
    SLOG_FIELD(Game_Panels);
    SLOG_FIELD(Finish_Point);
    SLOG_FIELD(Levels);
    SLOG_FIELD(Start_Position);
    SLOG_FIELD(Drop_Cam);
    SLOG_FIELD(Level_Man);
    SLOG_FIELD(Man_Carry_Wood);
    SLOG_FIELD(Tunnel_light);
    SLOG_FIELD(L4_Buses);
    SLOG_FIELD(Land_Sliding);
    SLOG_FIELD(mud);
    SLOG_FIELD(L8_Stones);
    SLOG_FIELD(Seat_Belt);
    SLOG_FIELD(ChaseCam);
    SLOG_FIELD(load0);
    SLOG_FIELD(Skip_L1_Btn);
    SLOG_FIELD(High_Speed_Btn);
    SLOG_FIELD(High_Speed_Btn1);
    SLOG_FIELD(Fade_panel);
    SLOG_FIELD(Cutting_Objects);
    SLOG_FIELD(Wood_Man);
    SLOG_FIELD(Electric_Pool);
    SLOG_FIELD(Cutting_Man);
    SLOG_FIELD(L2_Cutting_man_Cam);
    SLOG_FIELD(Skip_L2_Btn);
    SLOG_FIELD(Rock);
    SLOG_FIELD(L1_L2_L3_Objects);
    SLOG_FIELD(L2_L3_Objects);
    SLOG_FIELD(L3_L4_Buildings);
    SLOG_FIELD(Crane0);
    SLOG_FIELD(factory);
    SLOG_FIELD(L6_L7_Tree);
    SLOG_FIELD(L2_Tree);
    SLOG_FIELD(Tree);
    SLOG_FIELD(L6_L7_HideMud);
    SLOG_FIELD(seat_belt_sound);
    SLOG_FIELD(Start_Cam_Anim);
    SLOG_FIELD(Tree_L2);
    SLOG_FIELD(L2_Truck);
    SLOG_FIELD(L2_Man);
    SLOG_FIELD(Crane);
    SLOG_FIELD(Stone_Sound);
    SLOG_FIELD(Horn);
    SLOG_FIELD(coinsound);
    SLOG_FIELD(totalCoins);
    SLOG_FIELD(li8);
    SLOG_FIELD(play);
#undef SLOG_FIELD
    b.op("next", &GamePlay1::next)
        .op("Restart", &GamePlay1::Restart)
        .op("Home", &GamePlay1::Home)
        .op("Pause0", &GamePlay1::Pause0)
        .op("Resume", &GamePlay1::Resume)
        .op("Horn_On", &GamePlay1::Horn_On)
        .op("Horn_Off", &GamePlay1::Horn_Off)
        .op("Steering", &GamePlay1::Steering)
        .op("Touch", &GamePlay1::Touch)
        .op("Neutral_Truck1", &GamePlay1::Neutral_Truck1)
        .op("AdsCalling", &GamePlay1::AdsCalling)
        .op("L1_Skip", &GamePlay1::L1_Skip)
        .op("L2_Start", &GamePlay1::L2_Start)
        .op("L7", &GamePlay1::L7);
    // Zones and finish scenes start Complete_Level, Neutral_Btn and Day_Env through these strings,
    // which the compiler cannot check against the callers.
    b.seq("Complete_Level", &GamePlay1::Complete_Level)
        .seq("DelayStar", &GamePlay1::DelayStar)
        .seq("Neutral_Btn", &GamePlay1::Neutral_Btn)
        .seq("Day_Env", &GamePlay1::Day_Env)
        .seq("LevelsDelay", &GamePlay1::LevelsDelay)
        .seq("Delay_Cam_L1", &GamePlay1::Delay_Cam_L1)
        .seq("LevelsDelay1", &GamePlay1::LevelsDelay1)
        .seq("LevelsDelay2", &GamePlay1::LevelsDelay2)
        .seq("LevelsDelay3", &GamePlay1::LevelsDelay3)
        .seq("LevelsDelay4", &GamePlay1::LevelsDelay4)
        .seq("LevelsDelay5", &GamePlay1::LevelsDelay5)
        .seq("LevelsDelay6", &GamePlay1::LevelsDelay6)
        .seq("LevelsDelay7", &GamePlay1::LevelsDelay7)
        .seq("LevelsDelay8", &GamePlay1::LevelsDelay8)
        .seq("LevelsDelay9", &GamePlay1::LevelsDelay9)
        .seq("L3_Finish_point", &GamePlay1::L3_Finish_point)
        .seq("Level_Delay", &GamePlay1::Level_Delay)
        .seq("L7Delay", &GamePlay1::L7Delay)
        .seq("L8_Finish_point", &GamePlay1::L8_Finish_point)
        .seq("L9_Finish_point", &GamePlay1::L9_Finish_point);
}

RigidBody& body_of(Object& vehicle) {
    auto* body = vehicle.get<RigidBody>();
    if (!body) throw SceneError("vehicle '" + vehicle.local_path() + "' has no RigidBody");
    return *body;
}

int GamePlay1::level_no() {
    return carried(runtime()).mission_level;
}
int GamePlay1::vehicle_index() {
    return carried(runtime()).vehicle;
}
// The same number picks from Players here and from play in Neutral_Truck1, so both lists have to
// hold the vehicles in the same order.
Object& GamePlay1::selected_player() {
    return Players[vehicle_index()];
}

void GamePlay1::place_on_start(Object& player, int level) {
    Object& start = Start_Position[level];
    player.set_position(start.position());
    player.set_rotation(start.rotation());
}

void GamePlay1::hide_small_banner() {
    if (auto* ads = ads_manager(runtime())) ads->Hide_Left_SmallBannerEvent();
}

void GamePlay1::start() {
    Runtime& rt = runtime();
    // Undoes what an earlier run may have left behind: DelayStar ends with the volume at 0, and
    // the trailer scene's pause sets the time scale to 0.
    rt.set_time_scale(1);
    rt.device().set_target_frame_rate(0);
    rt.set_volume(1);

    const int n = level_no();
    Levels[n].set_active(true);
    load0->set_active(true);
    using Intro = Seq (GamePlay1::*)();
    // Indexed by level number: entry 3 is the intro of level 3. The name in each pair is the one
    // its sequence is started under.
    static constexpr std::pair<const char*, Intro> kIntros[] = {
        {"LevelsDelay", &GamePlay1::LevelsDelay},   {"LevelsDelay1", &GamePlay1::LevelsDelay1},
        {"LevelsDelay2", &GamePlay1::LevelsDelay2}, {"LevelsDelay3", &GamePlay1::LevelsDelay3},
        {"LevelsDelay4", &GamePlay1::LevelsDelay4}, {"LevelsDelay5", &GamePlay1::LevelsDelay5},
        {"LevelsDelay6", &GamePlay1::LevelsDelay6}, {"LevelsDelay7", &GamePlay1::LevelsDelay7},
        {"LevelsDelay8", &GamePlay1::LevelsDelay8}, {"LevelsDelay9", &GamePlay1::LevelsDelay9}};
    // Level 0 opens with a camera flight, so its controls stay hidden until L1_Skip switches UI101
    // on again.
    if (n == 0) {
        UI101->set_active(false);
        seat_belt_sound->set_active(true);
    }
    if (n >= 0 && n < static_cast<int>(std::size(kIntros)))
        start_sequence((this->*kIntros[n].second)(), kIntros[n].first);

    rt.instantiate(*Terain0);
    rt.instantiate(*props);
    if (auto* music = menu_music(rt)) music->PlayMenuSoundOff();

    Object& player = selected_player();
    // Placed before it is activated, so the vehicle first appears on its start point and not where
    // the scene holds it.
    place_on_start(player, n);
    player.set_active(true);
    // The gameplay camera follows whichever vehicle the garage handed over.
    if (ChaseCam.present())
        if (auto* cam = ChaseCam->get<ChaseCamera>()) cam->target = player.ref();
    invoke("AdsCalling", 1.0);
    // A level the player drove off is started again without a word otherwise.
    if (std::exchange(carried(rt).left_route, false)) announce(rt, kLeftRouteNotice);
}

void GamePlay1::AdsCalling() {
    if (auto* ads = ads_manager(runtime())) {
        ads->Load_Left_SmallBanner();
        ads->Show_Left_SmallBanner();
    }
}

void GamePlay1::next() {
    Runtime& rt = runtime();
    int n = level_no();
    // With ten entries in Levels, level 8 moves on to 9, while 9 is the last and returns to the
    // main menu. The number has to change before the load, since the new controller's start()
    // reads it.
    if (n < static_cast<int>(Levels.size()) - 1) {
        carried(rt).mission_level = n + 1;
        rt.load_scene(rt.active_scene_index());
        return;
    }
    rt.load_scene(scenes::kMainMenu);
    if (auto* music = menu_music(rt)) music->PlayMenuSound();
}

void GamePlay1::Restart() {
    Runtime& rt = runtime();
    rt.load_scene(rt.active_scene_index());
}

void GamePlay1::Home() {
    Runtime& rt = runtime();
    rt.load_scene(scenes::kMainMenuIndex);
    hide_small_banner();
    if (auto* music = menu_music(rt)) music->PlayMenuSound();
}

// Holds the trucks by drag and leaves the time scale alone, so waits in running sequences keep
// counting.
void GamePlay1::Pause0() {
    Pause_Panel->set_active(true);
    adspanell->set_active(true);
    // Entries 0 and 1 are the stock trucks; the selected one may be any other.
    Object* braked[3] = {&Players[0], &Players[1], &selected_player()};
    // Drags are recorded only on the first call. A second Pause0 before Resume would otherwise
    // save 10 as the value to go back to, and the trucks would stay braked.
    if (!paused_) {
        pause_drags_.clear();
        for (Object* p : braked) {
            // With vehicle 1 selected, Players[1] stands in the array twice; this leaves two
            // records instead of three.
            bool seen = std::any_of(pause_drags_.begin(), pause_drags_.end(),
                                    [&](auto& e) { return e.first.raw() == p; });
            if (!seen) pause_drags_.push_back({p->ref(), body_of(*p).drag()});
        }
        paused_ = true;
    }
    for (auto& [player, drag] : pause_drags_) body_of(*player).set_drag(kPauseDrag);
    hide_small_banner();
}

// A truck paused at 0.01 still reads 10 on resume and gets 0.01 back; one that a mud zone set to
// 0.5 meanwhile keeps 0.5. With no pause in force, the panel is hidden and the banner call
// scheduled, but no drag changes.
void GamePlay1::Resume() {
    Pause_Panel->set_active(false);
    if (paused_) {
        // A drag that changed while paused (a zone braked or released the truck) is kept.
        for (auto& [player, drag] : pause_drags_)
            if (player.present() && body_of(*player).drag() == kPauseDrag)
                body_of(*player).set_drag(drag);
        pause_drags_.clear();
        paused_ = false;
    }
    invoke("AdsCalling", 1.0);
}

void GamePlay1::Horn_On() {
    Horn->play();
}
void GamePlay1::Horn_Off() {
    Horn->stop();
}

void GamePlay1::Steering() {
    choose_control_mode(runtime(), ControlMode::SteeringWheel);
}

void GamePlay1::Touch() {
    choose_control_mode(runtime(), ControlMode::TouchScreen);
}

void GamePlay1::Neutral_Truck1() {
    play[vehicle_index()].Neutral_Truck();
}

Seq GamePlay1::Neutral_Btn() {
    co_await wait(3.0);
    High_Speed_Btn->set_active(true);
    High_Speed_Btn1->set_active(false);
}

// A level run pays once: a second finish in the same run (the zone entered again, a finish
// sequence started twice) shows and pays nothing. A reload builds a fresh controller. A reward
// whose store write failed is not paid: the next finish of the run pays it (the failure is
// logged by the store; nothing retries on its own).
Seq GamePlay1::Complete_Level() {
    if (completion_ != Completion::None) co_return;
    // Set before the wait, so a second finish within these 3 s returns at the check above. L1_Skip
    // can stop the sequence in this window and then puts the state back to None.
    completion_ = Completion::Pending;
    co_await wait(3.0);
    Game_Panels[0].set_active(true);
    totalCoins->set_text(std::to_string(kLevelReward));
    completion_ = record_mission_completion(runtime().prefs(), level_no()) ? Completion::Paid
                                                                           : Completion::None;
    start_sequence(DelayStar(), "DelayStar");
    hide_small_banner();
}

Seq GamePlay1::DelayStar() {
    co_await wait(2.0);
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
    runtime().set_volume(0);
}

}  // namespace slog
