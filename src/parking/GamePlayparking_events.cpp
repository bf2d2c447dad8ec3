// The trailer levels' scripted events: the first level's intro camera, the finish scenes that
// end in the completion, and the mid-level events (tunnel light, buses, rope). Waits count
// scaled time, so the pause holds each one where it is.
#include "parking/GamePlayparking.h"
#include "platform/engine/components.h"
#include "platform/kit/kit.h"

namespace slog {

// 27 s of camera flight over the first level; the skip button shows after 12 s.
Seq GamePlayparking::Delay_Cam_L1() {
    co_await wait(2.0);
    Start_Cam_Anim[0].set_enabled(true);
    co_await wait(10.0);
    Skip_L1_Btn->set_active(true);
    co_await wait(15.0);
    L1_Skip();
}

// The drop-off of level 2: two walkers leave the yard, a porter takes the wood, 13 s in all.
Seq GamePlayparking::L3_Finish_point() {
    co_await wait(2.0);
    Fade_panel->set_active(true);
    ChaseCam->set_active(false);
    Drop_Cam[1].set_active(true);
    co_await wait(1.0);
    Fade_panel->set_active(false);
    co_await wait(1.0);
    for (std::size_t i = 0; i < 2; ++i) {
        Object& man = Level_Man[i];
        animator_of(man).set_bool("Walk", true);
        mover_of(man).set_speed(3);
    }
    co_await wait(8.0);
    Fade_panel->set_active(true);
    Level_Man[0].set_active(false);
    Level_Man[1].set_active(false);
    Drop_Cam[1].set_active(false);
    Drop_Cam[2].set_active(true);
    Man_Carry_Wood[2].set_active(true);
    co_await wait(1.0);
    Fade_panel->set_active(false);
    start_sequence(Complete_Level1(), "Complete_Level1");
}

Seq GamePlayparking::Day_Env() {
    co_await wait(6.0);
    Tunnel_light[1].set_active(false);
}

// The convoy keeps going for 8 s, then exactly its first three buses stop.
Seq GamePlayparking::Level_Delay() {
    co_await wait(2.0);
    co_await wait(6.0);
    for (std::size_t i = 0; i < 3; ++i) mover_of(L4_Buses[i]).set_speed(0);
}

Seq GamePlayparking::Level6_Delay() {
    co_await wait(6.5);
    start_sequence(Complete_Level1(), "Complete_Level1");
}

// The recovery rig of level 6: the pulley, then the rope that plays its pull.
Seq GamePlayparking::L7_Finish_point() {
    co_await wait(1.0);
    pul->set_active(true);
    co_await wait(5.0);
    rope->set_active(true);
    rope1->set_enabled(true);
}

Seq GamePlayparking::L7Delay() {
    co_await wait(5.0);
    start_sequence(Complete_Level1(), "Complete_Level1");
}

Seq GamePlayparking::L8_Finish_point() {
    co_await wait(1.0);
    L2_Truck[0].set_enabled(true);
    co_await wait(3.5);
    L8_Stones[0].set_active(false);
    L8_Stones[1].set_active(true);
    co_await wait(2.0);
    start_sequence(Complete_Level1(), "Complete_Level1");
}

// Unlike the mission's sequence of the same name, the trailer level's last stones are entry 4.
Seq GamePlayparking::L9_Finish_point() {
    co_await wait(0.5);
    L8_Stones[3].set_active(true);
    co_await wait(1.0);
    L2_Truck[1].set_enabled(true);
    co_await wait(8.5);
    L8_Stones[4].set_active(true);
    start_sequence(Complete_Level1(), "Complete_Level1");
}

}  // namespace slog
