/*
 * Turns ad events and level milestones into lines of the ad debug log. An event value indexes a
 * fixed table of texts; LogSender looks the text up, LogGAEvent puts the common prefix before it,
 * and Logging::Log passes the line to the runtime unless the manager's Logs flag is set. The level
 * functions build their own prefixed line and join the path at Logging::Log. The order of the
 * table must match the enum values. The load status also gets its readable names here.
 */
#include "ads/AdmobEvents.h"

#include <string>

#include "ads/AdmobAdsManager.h"
#include "platform/engine/runtime.h"

namespace slog {
namespace {

// Indexed by value; an empty text writes no line.
constexpr std::string_view kTexts[] = {
    "AdmobInitializing",              // 0
    "AdmobInitialized",               // 1
    "Admob_iAd_LoadRequest_H_Ecpm",   // 2
    "Admob_iAd_LoadRequest_M_Ecpm",   // 3
    "Admob_iAd_LoadRequest_L_Ecpm",   // 4
    "Admob_iAd_ShowCall_H_Ecpm",      // 5
    "Admob_iAd_ShowCall_M_Ecpm",      // 6
    "Admob_iAd_ShowCall_L_Ecpm",      // 7
    "Admob_iAd_WillDisplay_H_Ecpm",   // 8
    "Admob_iAd_WillDisplay_M_Ecpm",   // 9
    "Admob_iAd_WillDisplay_L_Ecpm",   // 10
    "Admob_iAd_Displayed_H_Ecpm",     // 11
    "Admob_iAd_Displayed_M_Ecpm",     // 12
    "Admob_iAd_Displayed_L_Ecpm",     // 13
    "Admob_iAd_NoInventery_H_Ecpm",   // 14
    "Admob_iAd_NoInventery_M_Ecpm",   // 15
    "Admob_iAd_NoInventery_L_Ecpm",   // 16
    "Admob_iAd_Closed_H_Ecpm",        // 17
    "Admob_iAd_Closed_M_Ecpm",        // 18
    "Admob_iAd_Closed_L_Ecpm",        // 19
    "Admob_iAd_Loaded_H_Ecpm",        // 20
    "Admob_iAd_Loaded_M_Ecpm",        // 21
    "Admob_iAd_Loaded_L_Ecpm",        // 22
    "Admob_AB_LoadRequest_H_Ecpm",    // 23
    "Admob_AB_LoadRequest_M_Ecpm",    // 24
    "Admob_AB_LoadRequest_L_Ecpm",    // 25
    "Admob_AB_ShowCall_H_Ecpm",       // 26
    "Admob_AB_ShowCall_M_Ecpm",       // 27
    "Admob_AB_ShowCall_L_Ecpm",       // 28
    "Admob_AB_Loaded_H_Ecpm",         // 29
    "Admob_AB_Loaded_M_Ecpm",         // 30
    "Admob_AB_Loaded_L_Ecpm",         // 31
    "Admob_AB_Displayed_H_Ecpm",      // 32
    "Admob_AB_Displayed_M_Ecpm",      // 33
    "Admob_AB_Displayed_L_Ecpm",      // 34
    "Admob_AB_NoInventory_H_Ecpm",    // 35
    "Admob_AB_NoInventory_M_Ecpm",    // 36
    "Admob_AB_NoInventory_L_Ecpm",    // 37
    "Admob_MB_LoadRequest_H_Ecpm",    // 38
    "Admob_MB_LoadRequest_M_Ecpm",    // 39
    "Admob_MB_LoadRequest_L_Ecpm",    // 40
    "Admob_MB_ShowCall_H_Ecpm",       // 41
    "Admob_MB_ShowCall_M_Ecpm",       // 42
    "Admob_MB_ShowCall_L_Ecpm",       // 43
    "Admob_MB_Loaded_H_Ecpm",         // 44
    "Admob_MB_Loaded_M_Ecpm",         // 45
    "Admob_MB_Loaded_L_Ecpm",         // 46
    "Admob_MB_Displayed_H_Ecpm",      // 47
    "Admob_MB_Displayed_M_Ecpm",      // 48
    "Admob_MB_Displayed_L_Ecpm",      // 49
    "Admob_MB_NoInventory_H_Ecpm",    // 50
    "Admob_MB_NoInventory_M_Ecpm",    // 51
    "Admob_MB_NoInventory_L_Ecpm",    // 52
    "Admob_rAd_LoadRequest_H_Ecpm",   // 53
    "Admob_rAd_LoadRequest_M_Ecpm",   // 54
    "Admob_rAd_LoadRequest_L_Ecpm",   // 55
    "Admob_rAd_ShowCall_H_Ecpm",      // 56
    "Admob_rAd_ShowCall_M_Ecpm",      // 57
    "Admob_rAd_ShowCall_L_Ecpm",      // 58
    "Admob_rAd_WillDisplay_H_Ecpm",   // 59
    "Admob_rAd_WillDisplay_M_Ecpm",   // 60
    "Admob_rAd_WillDisplay_L_Ecpm",   // 61
    "Admob_rAd_Displayed_H_Ecpm",     // 62
    "Admob_rAd_Displayed_M_Ecpm",     // 63
    "Admob_rAd_Displayed_L_Ecpm",     // 64
    "Admob_rAd_NoInventery_H_Ecpm",   // 65
    "Admob_rAd_NoInventery_M_Ecpm",   // 66
    "Admob_rAd_NoInventery_L_Ecpm",   // 67
    "Admob_rAd_Closed_H_Ecpm",        // 68
    "Admob_rAd_Closed_M_Ecpm",        // 69
    "Admob_rAd_Closed_L_Ecpm",        // 70
    "Admob_rAd_Loaded_H_Ecpm",        // 71
    "Admob_rAd_Loaded_M_Ecpm",        // 72
    "Admob_rAd_Loaded_L_Ecpm",        // 73
    "",                               // 74
    "",                               // 75
    "",                               // 76
    "Admob_riAd_LoadRequest_H_Ecpm",  // 77
    "Admob_riAd_LoadRequest_M_Ecpm",  // 78
    "Admob_riAd_LoadRequest_L_Ecpm",  // 79
    "Admob_riAd_ShowCall_H_Ecpm",     // 80
    "Admob_riAd_ShowCall_M_Ecpm",     // 81
    "Admob_riAd_ShowCall_L_Ecpm",     // 82
    "Admob_riAd_NoInventery_H_Ecpm",  // 83
    "Admob_riAd_NoInventery_M_Ecpm",  // 84
    "Admob_riAd_NoInventery_L_Ecpm",  // 85
    "Admob_riAd_Displayed_H_Ecpm",    // 86
    "Admob_riAd_Closed_H_Ecpm",       // 87
    "",                               // 88
    "Admob_riAd_Displayed_M_Ecpm",    // 89
    "Admob_riAd_Closed_M_Ecpm",       // 90
    "",                               // 91
    "Admob_riAd_Displayed_L_Ecpm",    // 92
    "Admob_riAd_Closed_L_Ecpm",       // 93
    "",                               // 94
};
// Values run from 0 to 94, hence 95 texts. This catches a missing or extra row, but not two rows
// swapped, so a new text must go in at the index of its enum value.
static_assert(std::size(kTexts) == 95);

}  // namespace

// The signed cast lets one test reject negative values and the other reject values past the end: 5
// gives Admob_iAd_ShowCall_H_Ecpm, while -1 and 95 give an empty view. The views point at string
// literals, so callers may keep them.
std::string_view admob_event_text(AdmobEvents e) {
    auto i = static_cast<int32_t>(e);
    if (i < 0 || i >= static_cast<int32_t>(std::size(kTexts))) return {};
    return kTexts[i];
}

// The flag is read on each call, so a change takes effect with the next message. Code that calls
// rt.log directly, as the rewarded loaders do for their results, is not silenced by it.
void Logging::Log(Runtime& rt, std::string_view message) {
    if (AdmobAdsManager::statics(rt).Logs) return;
    rt.log(message);
}

void Admob_LogHelper::LogGAEvent(Runtime& rt, std::string_view log) {
    Logging::Log(rt, "GR >> " + std::string(log));
}

// For LoadRewardedVideo_High_Ecpm, value 53, the line is GR >> Admob_rAd_LoadRequest_H_Ecpm. The
// empty test also covers values outside the table and keeps a bare prefix out of the log.
void Admob_LogHelper::LogSender(Runtime& rt, AdmobEvents Log) {
    std::string_view text = admob_event_text(Log);
    if (!text.empty()) LogGAEvent(rt, text);
}

namespace {

// Calls Logging::Log and not LogGAEvent because head already holds the GR >> prefix, which would
// otherwise appear twice.
void level_event(Runtime& rt, std::string_view head, std::string_view GameMode,
                 std::string_view mid, int n) {
    Logging::Log(rt,
                 std::string(head) + std::string(GameMode) + std::string(mid) + std::to_string(n));
}

}  // namespace

// Mode Easy and level 3 give GR >> LevelStarted_Easy_Level_3.
void Admob_LogHelper::MissionOrLevelStartedEventLog(Runtime& rt, std::string_view GameMode,
                                                    int LevelNumber) {
    level_event(rt, "GR >> LevelStarted_", GameMode, "_Level_", LevelNumber);
}
// The middle part differs from the other two: mode Easy and level 3 give GR >>
// LevelFail_Easy_Level_Number_3, so a search for _Level_3 misses failures.
void Admob_LogHelper::MissionOrLevelFailEventLog(Runtime& rt, std::string_view GameMode,
                                                 int LevelNumber) {
    level_event(rt, "GR >> LevelFail_", GameMode, "_Level_Number_", LevelNumber);
}
void Admob_LogHelper::MissionOrLevelCompletedEventLog(Runtime& rt, std::string_view GameMode,
                                                      int LevelNumber) {
    level_event(rt, "GR >> LevelComplete_", GameMode, "_Level_", LevelNumber);
}

// The switch has no default, so compilers that check enum switches can point out a status added
// without a name. A value cast from outside the enum falls through to the question mark.
const char* to_string(AdsLoadingStatus s) {
    switch (s) {
        case AdsLoadingStatus::NotLoaded:
            return "NotLoaded";
        case AdsLoadingStatus::Loading:
            return "Loading";
        case AdsLoadingStatus::Loaded:
            return "Loaded";
        case AdsLoadingStatus::NoInventory:
            return "NoInventory";
    }
    return "?";
}

}  // namespace slog
