#pragma once
// On a panel: when it is shown the banners go, an interstitial follows after 1 s and the
// banners come back 0.5 s later; when it is hidden the banners go. Waits are on scaled time.
#include "platform/engine/class_desc.h"

namespace slog {

class GamePlayAds : public Cloneable<GamePlayAds, Behaviour> {
  public:
    static void describe(ClassBuilder<GamePlayAds>& b);
    void on_enable() override;
    void on_disable() override;
    Seq DelayAd();

  private:
    void hide_banners();
};

}  // namespace slog
