#include "ads/Handler.h"

#include "ads/LoadingAds.h"

namespace slog {

void Handler::ShowInt(AfterLoading afterLoading, bool IsTimeScaled) {
    if (!Loading.present()) return;
    auto* overlay = Loading->get<LoadingAds>();
    if (!overlay) return;
    overlay->IsTimeScaled = IsTimeScaled;
    LoadingAds::statics(runtime()).Notify = std::move(afterLoading);
    Loading->set_active(true);
}

// The counter moves on only once the called operation has returned: a failing one is tried
// again next time.
void Handler::ShowRewardedAdsBoth(RewardUserDelegate _delegate) {
    if (a == 0) {
        ShowRewardedVideo(std::move(_delegate));
        a = 1;
    } else if (a == 1) {
        ShowRewardedInterstitialAd(std::move(_delegate));
        a = 0;
    }
}

void Handler::ShowRewardVideo() {
    ShowRewardedAdsBoth([this, life = object().life()] {
        if (life->alive) GiveReward();
    });
}

void Handler::GiveReward() {
    runtime().log("RewardGiven");
}

}  // namespace slog
