#pragma once
// The loading overlay around an interstitial: shown by Handler::ShowInt, it asks the ad
// service for the interstitial a moment later, hides itself and runs the caller's callback.
#include "ads/Handler.h"

namespace slog {

class LoadingAds : public Cloneable<LoadingAds, Behaviour> {
  public:
    static void describe(ClassBuilder<LoadingAds>& b);
    struct Statics {
        AfterLoading Notify;  // the last callback stored; never cleared
    };
    static Statics& statics(Runtime& rt) { return rt.global<Statics>(); }

    Ref<Handler> handler;
    bool IsTimeScaled = false;

    void on_enable() override;
    void ShowInt();
    void ShowNextScreen();
    void DisableLoading();
};

}  // namespace slog
