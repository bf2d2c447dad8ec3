#pragma once
// Every persistent key of the game, with the arithmetic of its writes. Values are plain 32-bit
// integers in the runtime's store; an absent key reads as 0.
#include <string>
#include <string_view>

#include "platform/kit/kit.h"

namespace slog {

class Prefs;
class Store;

namespace keys {
inline constexpr std::string_view kTotalCash = "TotalCash";
inline constexpr std::string_view kMyControl = "MyControl";
inline constexpr std::string_view kSound = "Sound";
inline constexpr std::string_view kPolicy0 = "Policy0";
}  // namespace keys

// What a reset of the progress keeps: the privacy acceptance and the player's choices.
inline constexpr std::string_view kKeptByReset[] = {keys::kPolicy0, keys::kSound, keys::kMyControl};

// What one completed level pays, in coins.
inline constexpr int kLevelReward = 1500;

// "Level" + n: mission level n completed. Plain decimal, no padding: 3 -> "Level3".
std::string level_key(int n);
// "Level0" + n: parking level n completed. 3 -> "Level03", 12 -> "Level012".
std::string parking_level_key(int n);
// "Vehicle" + i: vehicle i owned.
std::string vehicle_key(int i);

// The balance plus a reward, held at the largest 32-bit value instead of wrapping.
int add_reward(int balance, int reward);

// A mission level has been won: the balance grows by the reward and the level's flag is set, in
// one store group so neither survives a crash without the other. False when the write failed
// (nothing changed; the store logged it).
bool record_mission_completion(Prefs& prefs, int level);

// Clears every key but kKeptByReset (coins, levels, vehicles) at once; throws StoreError,
// changing nothing, when the store cannot do it.
void reset_progress(Store& store);
// The same from the game: traced once durable; false (logged, nothing changed) when it failed.
bool reset_progress(Prefs& prefs);

// The music switch "Sound": 0 is off; 1, and an absent key (a fresh install), are on.
bool music_on(const Prefs& prefs);
void set_music_on(Prefs& prefs, bool on);

// "MyControl" holds 0 touch, 1 steering wheel, 2 gyro; the kit numbers its modes differently.
ControlMode control_mode_from_key(int stored);
int control_key_value(ControlMode mode);
// The player's choice of controls: stored under "MyControl", then given to the kit.
void choose_control_mode(Runtime& rt, ControlMode mode);

}  // namespace slog
