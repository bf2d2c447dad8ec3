// The level intros: each takes the loading overlay away, switches on the scenery the level
// shares with its neighbours and shows the driving controls. Level 0 flies the intro camera
// first and can be skipped.
#include "mission/GamePlay1.h"
#include "platform/engine/components.h"

namespace slog {

namespace {
void on(Ref<Object>& o) {
    o->set_active(true);
}
void off(Ref<Object>& o) {
    o->set_active(false);
}
}  // namespace

// Hands over to Delay_Cam_L1 after 2 s with the chase camera and the first arrow off; L1_Skip
// later switches both on.
Seq GamePlay1::LevelsDelay() {
    co_await wait(2.0);
    off(load0);
    off(ChaseCam);
    Arrows[0].set_active(false);
    Start_Cam[0].set_active(true);
    on(L1_L2_L3_Objects);
    on(Rock);
    start_sequence(Delay_Cam_L1(), "Delay_Cam_L1");
}

// Times add up from its start: the camera animation at 2 s, the skip button at 12 s and, if nobody
// presses it, L1_Skip at 27 s.
Seq GamePlay1::Delay_Cam_L1() {
    co_await wait(2.0);
    Start_Cam_Anim[0].set_enabled(true);
    co_await wait(10.0);
    on(Skip_L1_Btn);
    co_await wait(15.0);
    L1_Skip();
}

// Both the button and the end of the camera flight come through here, so the camera, controls and
// arrow are handed over the same way.
void GamePlay1::L1_Skip() {
    Start_Cam[0].set_active(false);
    on(ChaseCam);
    off(Skip_L1_Btn);
    // Ends Delay_Cam_L1 when the button is pressed early; left running, it would call L1_Skip
    // again at 27 s and stop whatever sequences were going by then.
    stop_all_sequences();
    // A completion waiting for its panel was stopped with the rest; the next finish may pay.
    if (completion_ == Completion::Pending) completion_ = Completion::None;
    on(UI101);
    Arrows[0].set_active(true);
}

// start() already put the vehicle on this point; placing it again after 2 s undoes any movement
// behind the loading overlay.
Seq GamePlay1::LevelsDelay1() {
    co_await wait(2.0);
    off(load0);
    Object& player = selected_player();
    place_on_start(player, 1);
    player.set_active(true);
    on(L1_L2_L3_Objects);
    on(L2_L3_Objects);
    on(Rock);
    on(UI101);
    // Levels 1 to 9 all swap Seat_Belt entry 0 for entry 1; level 0 leaves the list alone and
    // start() switches on seat_belt_sound instead.
    Seat_Belt[0].set_active(false);
    Seat_Belt[1].set_active(true);
}

Seq GamePlay1::LevelsDelay2() {
    co_await wait(2.0);
    off(load0);
    on(L1_L2_L3_Objects);
    on(L2_L3_Objects);
    on(Rock);
    on(L3_L4_Buildings);
    on(factory);
    on(UI101);
    on(Electric_Pool);
    Seat_Belt[0].set_active(false);
    Seat_Belt[1].set_active(true);
}

Seq GamePlay1::LevelsDelay3() {
    co_await wait(2.0);
    off(load0);
    on(L3_L4_Buildings);
    on(UI101);
    on(Electric_Pool);
    Seat_Belt[0].set_active(false);
    Seat_Belt[1].set_active(true);
    // Level_Delay waits 8 s more, so the buses stop about 10 s after the level starts.
    start_sequence(Level_Delay(), "Level_Delay");
}

Seq GamePlay1::LevelsDelay4() {
    co_await wait(2.0);
    off(load0);
    on(ChaseCam);
    on(factory);
    on(L3_L4_Buildings);
    on(Electric_Pool);
    on(Crane0);
    on(UI101);
    Seat_Belt[0].set_active(false);
    Seat_Belt[1].set_active(true);
}

Seq GamePlay1::LevelsDelay5() {
    co_await wait(2.0);
    off(load0);
    on(ChaseCam);
    on(factory);
    on(L6_L7_Tree);
    on(UI101);
    on(L6_L7_HideMud);
    Seat_Belt[0].set_active(false);
    Seat_Belt[1].set_active(true);
}

Seq GamePlay1::LevelsDelay6() {
    co_await wait(2.0);
    off(load0);
    on(L6_L7_Tree);
    on(ChaseCam);
    Seat_Belt[0].set_active(false);
    Seat_Belt[1].set_active(true);
    on(UI101);
    on(L6_L7_HideMud);
}

Seq GamePlay1::LevelsDelay7() {
    co_await wait(2.0);
    off(load0);
    selected_player().set_active(true);
    Seat_Belt[0].set_active(false);
    Seat_Belt[1].set_active(true);
    on(L6_L7_Tree);
    on(UI101);
}

Seq GamePlay1::LevelsDelay8() {
    co_await wait(2.0);
    off(load0);
    selected_player().set_active(true);
    Seat_Belt[0].set_active(false);
    Seat_Belt[1].set_active(true);
    on(UI101);
    on(L6_L7_Tree);
}

Seq GamePlay1::LevelsDelay9() {
    co_await wait(2.0);
    off(load0);
    on(UI101);
    Seat_Belt[0].set_active(false);
    Seat_Belt[1].set_active(true);
    on(L2_L3_Objects);
    on(L6_L7_Tree);
}

// The start point follows the level in play, unlike the fixed index 1 in LevelsDelay1. The vehicle
// is moved before it is activated, as in start().
void GamePlay1::L2_Start() {
    on(ChaseCam);
    off(Cutting_Objects);
    off(Wood_Man);
    on(L2_Tree);
    Object& player = selected_player();
    place_on_start(player, level_no());
    player.set_active(true);
    Arrows[1].set_active(true);
}

}  // namespace slog
