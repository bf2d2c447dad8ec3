/*
 * Runs one parking attempt from scene load to the next load. The start code shows the level whose
 * number is carried between scenes, and a delayed sequence brings out its vehicle. From then on
 * the vehicle's trigger handler drives the result: it claims the outcome here, then invokes the
 * complete or fail step after a delay. Pausing works through the vehicles' drag, so the claim and
 * the pause share the list of saved drags.
 */
#include "parking/ParkingMode.h"

#include <algorithm>
#include <string>

#include "mission/GamePlay1.h"
#include "platform/engine/components.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics.h"
#include "progress/carried.h"
#include "progress/keys.h"
#include "progress/scenes.h"

namespace slog {

namespace {
constexpr float kPauseDrag = 10.0f;
}  // namespace

// The registered name is the member's own spelling, so renaming a member also renames its field.
#define SLOG_FIELD(name) b.field(#name, &ParkingMode::name)
void ParkingMode::describe(ClassBuilder<ParkingMode>& b) {
    SLOG_FIELD(UI101);
    SLOG_FIELD(fadepanel);
    SLOG_FIELD(load0);
    SLOG_FIELD(adsloading);
    SLOG_FIELD(adspanell);
    SLOG_FIELD(Levels);
    SLOG_FIELD(panels);
    SLOG_FIELD(player);
    SLOG_FIELD(player_Pos);
    SLOG_FIELD(coins);
    SLOG_FIELD(totalCoins);
#undef SLOG_FIELD
    // AdsCalling, Complete1 and Fail are also invoked by these names as strings, so a rename must
    // change both places.
    b.op("AdsCalling", &ParkingMode::AdsCalling)
        .op("Next", &ParkingMode::Next)
        .op("Complete1", &ParkingMode::Complete1)
        .op("Pause", &ParkingMode::Pause)
        .op("Resume", &ParkingMode::Resume)
        .op("Restart", &ParkingMode::Restart)
        .op("Home", &ParkingMode::Home)
        .op("Fail", &ParkingMode::Fail)
        .op("Steering", &ParkingMode::Steering)
        .op("Touch", &ParkingMode::Touch);
    b.seq("LevelDelay", &ParkingMode::LevelDelay)
        .seq("DelayStar", &ParkingMode::DelayStar)
        .seq("Delay0", &ParkingMode::Delay0);
}

// Read afresh on each call; Next raises the number just before it reloads the scene.
int ParkingMode::level_no() {
    return carried(runtime()).parking_level;
}

// Level 0 gives vehicle 0, placed first; level 3 gives vehicle 1, activated first; level 10 is
// past the table and gives -1, so no vehicle is brought out.
ParkingMode::LevelVehicle ParkingMode::vehicle_for_level(int n) {
    static constexpr int kVehicle[] = {0, 1, 0, 1, 0, 1, 1, 0, 0, 1};
    if (n < 0 || n >= static_cast<int>(std::size(kVehicle))) return {-1, false};
    return {kVehicle[n], n == 0};
}

// The menu music is left as it is: parking neither starts nor stops it.
void ParkingMode::start() {
    Runtime& rt = runtime();
    rt.set_time_scale(1);
    rt.device().set_target_frame_rate(0);
    rt.set_volume(1);
    Levels[level_no()].set_active(true);
    start_sequence(LevelDelay(), "LevelDelay");
    invoke("AdsCalling", 1.0);
}

Seq ParkingMode::LevelDelay() {
    co_await wait(1.0);
    const int n = level_no();
    LevelVehicle lv = vehicle_for_level(n);
    if (lv.vehicle >= 0) {
        Object& car = player[lv.vehicle];
        auto place = [&] {
            Object& start = player_Pos[n];
            car.set_position(start.position());
            car.set_rotation(start.rotation());
        };
        if (lv.place_first) {
            place();
            car.set_active(true);
        } else {
            car.set_active(true);
            place();
        }
    }
    // Runs for a level without a vehicle too, so the loading object does not stay up.
    load0->set_active(false);
}

void ParkingMode::AdsCalling() {
    if (auto* ads = ads_manager(runtime())) {
        ads->Load_Left_SmallBanner();
        ads->Show_Left_SmallBanner();
    }
}

// The first claim wins. The handler sets its parking drag after this returns true, and with the
// saved entry gone Resume leaves that drag alone.
bool ParkingMode::claim_outcome(Outcome o, Object& vehicle) {
    if (outcome_ != Outcome::None) return false;
    outcome_ = o;
    // The zone's brake outlasts a pause: Resume must not hand back the drag from before it.
    std::erase_if(pause_drags_, [&](auto& e) { return e.first.raw() == &vehicle; });
    return true;
}

// The unlock record and the reward are stored as the panel shows, in one group, so leaving at
// once keeps them; a run pays once however often the panel is asked for.
void ParkingMode::Complete1() {
    Runtime& rt = runtime();
    if (auto* ads = ads_manager(rt)) {
        ads->Load_Left_SmallBanner();
        ads->Show_Left_SmallBanner();
    }
    panels[0].set_active(true);
    // Stays muted until Resume or the next scene start sets the volume back to 1.
    rt.set_volume(0);
    if (!paid_) {
        Prefs& prefs = rt.prefs();
        const std::pair<std::string, int> sets[] = {
            {parking_level_key(level_no()), 1},
            {std::string(keys::kTotalCash),
             add_reward(prefs.get_int(keys::kTotalCash), kLevelReward)}};
        // A failed write is not paid: the next call of the panel pays it (the store logged it).
        paid_ = prefs.set_group(sets);
        // Kept apart from the paid flag: when a failed write is retried, the coin sequence does
        // not start twice.
        if (!stars_) {
            stars_ = true;
            start_sequence(DelayStar(), "DelayStar");
        }
    }
}

// The coins appear 2.0, 2.2 and 2.4 s after the start and the text at 2.6 s. The text is this
// level's reward, not the stored cash total.
Seq ParkingMode::DelayStar() {
    co_await wait(2.0);
    coins[0].set_active(true);
    co_await wait(0.2);
    coins[1].set_active(true);
    co_await wait(0.2);
    coins[2].set_active(true);
    co_await wait(0.2);
    totalCoins->set_text(std::to_string(kLevelReward));
}

void ParkingMode::Fail() {
    start_sequence(Delay0(), "Delay0");
}

// With the handler's 2 s before Fail, the reload comes 9 s after the fail zone.
Seq ParkingMode::Delay0() {
    co_await wait(7.0);
    Runtime& rt = runtime();
    rt.load_scene(rt.active_scene_index());
}

void ParkingMode::Next() {
    Runtime& rt = runtime();
    const int n = level_no();
    // With ten levels, 8 leads to 9, while 9 goes to the main menu and leaves the carried number
    // unchanged.
    if (n < static_cast<int>(Levels.size()) - 1) {
        carried(rt).parking_level = n + 1;
        rt.load_scene(rt.active_scene_index());
        return;
    }
    rt.load_scene(scenes::kMainMenu);
}

void ParkingMode::Restart() {
    Runtime& rt = runtime();
    rt.load_scene(rt.active_scene_index());
}

void ParkingMode::Home() {
    Runtime& rt = runtime();
    if (auto* ads = ads_manager(rt)) ads->Hide_Left_SmallBannerBottomEvent();
    rt.load_scene(scenes::kMainMenuIndex);
}

// The clock keeps running while paused: the vehicles are held by their drag, not by time.
void ParkingMode::Pause() {
    // A second pass would save the pause drag of 10 as the vehicle's own, and Resume would then
    // leave it braked.
    if (paused_) return;
    Runtime& rt = runtime();
    panels[1].set_active(true);
    adspanell->set_active(true);
    rt.set_volume(0);
    pause_drags_.clear();
    // Brakes both vehicles whichever one the level uses, so the list needs two entries, each with
    // a body.
    for (std::size_t i = 0; i < 2; ++i) {
        Object& car = player[i];
        RigidBody& body = body_of(car);
        pause_drags_.push_back({car.ref(), body.drag()});
        body.set_drag(kPauseDrag);
    }
    paused_ = true;
    if (auto* ads = ads_manager(rt)) ads->Hide_Left_SmallBannerEvent();
}

// The ad panel stays up; only the pause panel goes.
void ParkingMode::Resume() {
    Runtime& rt = runtime();
    panels[1].set_active(false);
    rt.set_volume(1);
    // Without a pause there are no drags to restore, but the panel, volume and banner steps still
    // run.
    if (paused_) {
        for (auto& [car, drag] : pause_drags_)
            if (car.present()) body_of(*car).set_drag(drag);
        pause_drags_.clear();
        paused_ = false;
    }
    invoke("AdsCalling", 1.0);
}

void ParkingMode::Steering() {
    choose_control_mode(runtime(), ControlMode::SteeringWheel);
}

void ParkingMode::Touch() {
    choose_control_mode(runtime(), ControlMode::TouchScreen);
}

}  // namespace slog
