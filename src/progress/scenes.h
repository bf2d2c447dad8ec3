#pragma once
// Scene names and the build order. Screens reach each other only through scene loads.
#include <array>
#include <string_view>

namespace slog::scenes {

inline constexpr std::string_view kSplash = "Splash";
inline constexpr std::string_view kMainMenu = "MainMenu";
inline constexpr std::string_view kGarage = "Garage";
inline constexpr std::string_view kModeSelection = "Mode Selection";
inline constexpr std::string_view kSampleScene = "SampleScene";
inline constexpr std::string_view kParkingMode = "ParkingMode";
inline constexpr std::string_view kTrailerMission = "TrailerMission";

// Build index 0 is what the platform launches; the home buttons load index 1.
inline constexpr std::array<std::string_view, 7> kBuildOrder = {
    kSplash, kMainMenu, kGarage, kModeSelection, kSampleScene, kParkingMode, kTrailerMission};
inline constexpr int kSplashIndex = 0;
inline constexpr int kMainMenuIndex = 1;

// Mission levels of "SampleScene", numbered 0 to 9.
inline constexpr int kMissionLevels = 10;

}  // namespace slog::scenes
