// Mid-level events and the finish cut-scenes that some levels end with. Each finish sequence
// ends by starting the completion, which pays the reward.
#include "mission/GamePlay1.h"
#include "platform/engine/components.h"
#include "platform/kit/kit.h"

namespace slog {

// The walkers' scene that ends level 2: 13 s, then the completion.
Seq GamePlay1::L3_Finish_point() {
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
    start_sequence("Complete_Level");
}

// The tunnel's day lighting goes out 6 s after the "Day" zone switched it on.
Seq GamePlay1::Day_Env() {
    co_await wait(6.0);
    Tunnel_light[1].set_active(false);
}

// The level 3 convoy stops 8 s after the intro started this.
Seq GamePlay1::Level_Delay() {
    co_await wait(2.0);
    co_await wait(6.0);
    for (std::size_t i = 0; i < 3; ++i) mover_of(L4_Buses[i]).set_speed(0);
}

void GamePlay1::L7() {
    start_sequence(L7Delay(), "L7Delay");
}

Seq GamePlay1::L7Delay() {
    co_await wait(5.0);
    start_sequence("Complete_Level");
}

Seq GamePlay1::L8_Finish_point() {
    co_await wait(1.0);
    L2_Truck[0].set_enabled(true);
    co_await wait(3.5);
    L8_Stones[0].set_active(false);
    L8_Stones[1].set_active(true);
    co_await wait(2.0);
    start_sequence("Complete_Level");
}

Seq GamePlay1::L9_Finish_point() {
    co_await wait(0.5);
    L8_Stones[3].set_active(true);
    co_await wait(1.0);
    L2_Truck[1].set_enabled(true);
    co_await wait(8.5);
    L8_Stones[2].set_active(true);
    start_sequence("Complete_Level");
}

}  // namespace slog
