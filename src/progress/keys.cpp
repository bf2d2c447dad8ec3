/*
 * Maps progress and settings to integer entries in the store. A won level joins a numbered key and
 * the capped balance in one group write. The two control mode converters must stay inverses, or a
 * saved choice would come back as another mode.
 */
#include "progress/keys.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "platform/engine/runtime.h"

namespace slog {

std::string level_key(int n) {
    return "Level" + std::to_string(n);
}
std::string parking_level_key(int n) {
    return "Level0" + std::to_string(n);
}
std::string vehicle_key(int i) {
    return "Vehicle" + std::to_string(i);
}

int add_reward(int balance, int reward) {
    // Widened before adding, since an int sum could overflow before the checks see it: 2147483000
    // + 1500 gives 2147484500, which is returned as 2147483647.
    int64_t sum = static_cast<int64_t>(balance) + reward;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int>(sum);
}

bool record_mission_completion(Prefs& prefs, int level) {
    int cash = add_reward(prefs.get_int(keys::kTotalCash), kLevelReward);
    const std::pair<std::string, int> sets[] = {{std::string(keys::kTotalCash), cash},
                                                {level_key(level), 1}};
    return prefs.set_group(sets);
}

void reset_progress(Store& store) {
    store.keep_only(kKeptByReset);
}

bool reset_progress(Prefs& prefs) {
    return prefs.keep_only(kKeptByReset);
}

bool music_on(const Prefs& prefs) {
    // The key's presence is tested first because an absent key reads as 0, which would mean off.
    return !prefs.has_key(keys::kSound) || prefs.get_int(keys::kSound) != 0;
}

void set_music_on(Prefs& prefs, bool on) {
    prefs.set_int(keys::kSound, on ? 1 : 0);
}

ControlMode control_mode_from_key(int stored) {
    switch (stored) {
        case 1:
            return ControlMode::SteeringWheel;
        case 2:
            return ControlMode::Gyro;
        // 0, an absent key and any unknown number all land here.
        default:
            return ControlMode::TouchScreen;
    }
}

int control_key_value(ControlMode mode) {
    switch (mode) {
        case ControlMode::SteeringWheel:
            return 1;
        case ControlMode::Gyro:
            return 2;
        default:
            return 0;
    }
}

void choose_control_mode(Runtime& rt, ControlMode mode) {
    rt.prefs().set_int(keys::kMyControl, control_key_value(mode));
    set_control_mode(rt, mode);
}

}  // namespace slog
