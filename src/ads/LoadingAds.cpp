/*
 * Works as a chain of delayed calls begun by enabling the object, with each step scheduling the
 * next and the stored callback run near the end.
 */
#include "ads/LoadingAds.h"

namespace slog {

void LoadingAds::describe(ClassBuilder<LoadingAds>& b) {
    b.field("handler", &LoadingAds::handler)
        .field("IsTimeScaled", &LoadingAds::IsTimeScaled)
        .op("ShowInt", &LoadingAds::ShowInt)
        .op("ShowNextScreen", &LoadingAds::ShowNextScreen)
        .op("DisableLoading", &LoadingAds::DisableLoading);
}

void LoadingAds::on_enable() {
    invoke("ShowInt", 0.2);
}

void LoadingAds::ShowInt() {
    handler->ShowInterstitialAd();
    invoke("ShowNextScreen", 0.1);
}

void LoadingAds::ShowNextScreen() {
    // If set, the overlay goes before the callback; otherwise it outlasts the callback's start by
    // 0.1 s.
    if (IsTimeScaled)
        object().set_active(false);
    else
        invoke("DisableLoading", 0.1);
    if (auto& notify = statics(runtime()).Notify) {
        AfterLoading run = notify;  // the callback may store a new one
        run();
    }
}

void LoadingAds::DisableLoading() {
    object().set_active(false);
}

}  // namespace slog
