/*
 * Defines the numbered ad events and declares the functions that write them, and level progress,
 * to a log that one flag can silence. Callers hand LogSender an event; its number selects the
 * text, so the numbering here and the text table must change together. The functions are static
 * and take the Runtime, through which both the flag and the log are reached.
 */
#pragma once
// The ad events and their fixed log texts; the switchable ad debug log.
#include <cstdint>
#include <string_view>

namespace slog {

class Runtime;

// The numbers must stay without gaps from 0, because the text table is indexed by them and its
// size is asserted to be 95. A new event at the end takes 95 and needs its own text and a raised
// count in that assertion.
enum class AdmobEvents : int32_t {
    Initializing = 0,
    Initialized = 1,
    // From here to 85 the events come in threes: high, medium, low. ShowInterstitial_High_Ecpm is
    // 5, so the medium one is 5 + 1 = 6.
    LoadInterstitial_High_Ecpm = 2,
    LoadInterstitial_Medium_Ecpm = 3,
    LoadIntersitiatial_Low_Ecpm = 4,
    ShowInterstitial_High_Ecpm = 5,
    ShowInterstitial_Medium_Ecpm = 6,
    ShowIntersititial_Low_Ecpm = 7,
    Interstitial_WillDisplay_High_Ecpm = 8,
    Interstitial_WillDisplay_Medium_Ecpm = 9,
    Interstitial_WillDisplay_Low_Ecpm = 10,
    Interstitial_Displayed_High_Ecpm = 11,
    Interstilial_Displayed_Medium_Ecpm = 12,
    Interstital_Displayed_Low_Ecpm = 13,
    Interstitial_NoInventory_High_Ecpm = 14,
    Interstilial_NoInventory_Medium_Ecpm = 15,
    Interstitial_NoInventory_Low_Ecpm = 16,
    Interstitial_Closed_High_Ecpm = 17,
    Interstitial_Closed_Medium_Ecpm = 18,
    Interstitial_Closed_Low_Ecpm = 19,
    Interstitial_Loaded_High_Ecpm = 20,
    Interstitial_Loaded_Medium_Ecpm = 21,
    Interstitial_Loaded_Low_Ecpm = 22,
    SmallBanner_Load_HighEcpm = 23,
    SmallBanner_Load_MediumEcpm = 24,
    SmallBanner_Load_LowEcpm = 25,
    SmallBanner_Show_HighEcpm = 26,
    SmallBanner_Show_MediumEcpm = 27,
    SmallBanner_Show_LowEcpm = 28,
    SmallBanner_Loaded_HighEcpm = 29,
    SmallBannner_Loaded_MediumEcpm = 30,
    SmallBanner_Loaded_LowEcpm = 31,
    SmallBanner_Displayed_HighEcpm = 32,
    SmallBanner_Displayed_MediumEcpm = 33,
    SmallBanner_Displayed_LowEcpm = 34,
    SmallBanner_NoInventory_HighEcpm = 35,
    SmallBanner_NoInventory_MediumEcpm = 36,
    SmallBanner_NoInventory_LowEcpm = 37,
    // Same order as the small banner, 15 higher: SmallBanner_Show_HighEcpm is 26 and
    // MediumBanner_Show_HighEcpm is 41.
    MediumBanner_Load_HighEcpm = 38,
    MediumBanner_Load_MediumEcpm = 39,
    MediumBanner_Load_LowEcpm = 40,
    MediumBanner_Show_HighEcpm = 41,
    MediumBanner_Show_MediumEcpm = 42,
    MediumBanner_Show_LowEcpm = 43,
    MediumBanner_Loaded_HighEcpm = 44,
    MediumBanner_Loaded_MediumEcpm = 45,
    MediumBanner_Loaded_LowEcpm = 46,
    MediumBanner_Displayed_HighEcpm = 47,
    MediumBanner_Displayed_MediumEcpm = 48,
    MediumBanner_Displayed_LowEcpm = 49,
    MediumBanner_NoInventory_HighEcpm = 50,
    MediumBanner_NoInventory_MediumEcpm = 51,
    MediumBanner_NoInventory_LowEcpm = 52,
    // Same order as the interstitial, 51 higher: a high load is 2 there and 53 here, a high loaded
    // ad 20 there and 71 here. The reward values 74 to 76 have no interstitial counterpart.
    LoadRewardedVideo_High_Ecpm = 53,
    LoadRewardedVideo_Medium_Ecpm = 54,
    LoadRewardedVideo_Low_Ecpm = 55,
    ShowRewardedVideo_High_Ecpm = 56,
    ShowRewardedVideo_Medium_Ecpm = 57,
    ShowRewardedVideo_Low_Ecpm = 58,
    RewardedVideo_WillDisplay_High_Ecpm = 59,
    RewardedVideo_WillDisplay_Medium_Ecpm = 60,
    RewardedVideo_WillDisplay_Low_Ecpm = 61,
    RewardedVideo_Displayed_High_Ecpm = 62,
    RewardedVideo_Displayed_Medium_Ecpm = 63,
    RewardedVideo_Displayed_Low_Ecpm = 64,
    RewardedVideo_NoInventory_High_Ecpm = 65,
    RewardedVideo_NoInventory_Medium_Ecpm = 66,
    RewardedVideo_NoInventory_Low_Ecpm = 67,
    RewardedVideo_Closed_High_Ecpm = 68,
    RewardedVideo_Closed_Medium_Ecpm = 69,
    RewardedVideo_Closed_Low_Ecpm = 70,
    RewardedVideo_Loaded_High_Ecpm = 71,
    RewardedVideo_Loaded_Medium_Ecpm = 72,
    RewardedVideo_Loaded_Low_Ecpm = 73,
    RewardedAdReward_H_ECPM = 74,
    RewardedAdReward_M_ECPM = 75,
    RewardedAdReward_L_ECPM = 76,
    LoadRewardedInterstitialAd_H_ECPM = 77,
    LoadRewardedInterstitialAd_M_ECPM = 78,
    LoadRewardedInterstitialAd_L_ECPM = 79,
    ShowRewardedInterstitialAd_H_ECPM = 80,
    ShowRewardedInterstitialAd_M_ECPM = 81,
    ShowRewardedInterstitialAd_L_ECPM = 82,
    RewardedInterstitialNoInventory_H_ECPM = 83,
    RewardedInterstitialNoInventory_M_ECPM = 84,
    RewardedInterstitialNoInventory_L_ECPM = 85,
    // The grouping changes here: displayed, closed and reward for one tier, then the same for the
    // next. The medium displayed event is therefore 86 + 3 = 89, not 87.
    RewardedInterstitialAdDisplayed_H_ECPM = 86,
    RewardedInterstitialAdClosed_H_ECPM = 87,
    RewardedInterstitialAdReward_H_ECPM = 88,
    RewardedInterstitialAdDisplayed_M_ECPM = 89,
    RewardedInterstitialAdClosed_M_ECPM = 90,
    RewardedInterstitialAdReward_M_ECPM = 91,
    RewardedInterstitialAdDisplayed_L_ECPM = 92,
    RewardedInterstitialAdClosed_L_ECPM = 93,
    RewardedInterstitialAdReward_L_ECPM = 94,
};

// The text LogSender writes for `e`; empty for the values that write nothing.
std::string_view admob_event_text(AdmobEvents e);

// The ad debug log: silent while `AdmobAdsManager.Logs` is set.
struct Logging {
    static void Log(Runtime& rt, std::string_view message);
};

// Declared as a scene component in the game's scenes; it has no state and no behaviour.
struct Admob_LogHelper {
    // "GR >> " followed by `log`, through Logging.
    static void LogGAEvent(Runtime& rt, std::string_view log);
    // Values with no text, including numbers outside the enum, are dropped without an error.
    static void LogSender(Runtime& rt, AdmobEvents Log);
    // LevelNumber is written as given, so zero and negative numbers appear in the line unchanged.
    static void MissionOrLevelStartedEventLog(Runtime& rt, std::string_view GameMode,
                                              int LevelNumber);
    static void MissionOrLevelFailEventLog(Runtime& rt, std::string_view GameMode, int LevelNumber);
    static void MissionOrLevelCompletedEventLog(Runtime& rt, std::string_view GameMode,
                                                int LevelNumber);
};

}  // namespace slog
