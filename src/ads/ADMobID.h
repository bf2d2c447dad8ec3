#pragma once
// The ad unit identifiers of one environment (production or test). Values come from the
// settings file ("ads" section); see docs/harness.md.
#include <string>

#include "platform/ads/ads_sdk.h"

namespace slog {

struct ADMobID {
    std::string VestaId;
    std::string Vesta_Interstitial_ID;
    std::string Vesta_RewardedVideo;
    std::string AdmobAPPID;
    std::string Intersitial;
    std::string SmallBanner_L_High_Ecpm;
    std::string SmallBanner_R_High_Ecpm;
    std::string SmallBannerBottom_L_High_Ecpm;
    std::string SmallBannerBottom_L_Medium_Ecpm;
    std::string MediumBanner_High_Ecpm;
    std::string RewardedVideo;
    std::string RewardedInt;
    ads::ScreenOrientation appOpenAdOrientation = ads::ScreenOrientation::LandscapeLeft;
    std::string appOpenId;
};

}  // namespace slog
