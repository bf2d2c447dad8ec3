#pragma once
// What survives a scene load besides the store: three selections, two singletons and a flag the
// next level start reads. They live in the runtime, so a relaunch (a new runtime) starts them
// afresh.
#include "ads/BannerPosition.h"
#include "platform/engine/runtime.h"

namespace slog {

// The menu-music player's operations, as other scenes call them on its singleton.
class MenuMusic {
  public:
    virtual ~MenuMusic() = default;
    virtual void PlayMenuSound() = 0;
    virtual void PlayMenuSoundOff() = 0;
    virtual bool is_playing() const = 0;
};

// The ad mediation manager as the game's screens reach it: exactly the calls they make on its
// singleton. The ads layer fills the singleton when its manager is created; until then it is
// absent and every ad call is skipped.
class AdsMediation {
  public:
    virtual ~AdsMediation() = default;
    virtual void Load_Left_SmallBanner() = 0;
    virtual void Show_Left_SmallBanner() = 0;
    virtual void Hide_Left_SmallBannerEvent() = 0;
    virtual void Hide_Left_SmallBannerBottomEvent() = 0;
    virtual void LoadMediumBanner() = 0;
    virtual void ShowMediumBanner(BannerPosition pos) = 0;
    virtual void showmediumbanner() = 0;  // the medium banner at bottom-left
    virtual void HideMediumBannerEvent() = 0;
    virtual void ShowInterstitialAd() = 0;
};

struct Carried {
    int mission_level = 0;      // LevelSelction.LevelNo
    int parking_level = 0;      // LevelSelction1.LevelNo
    int vehicle = 0;            // Garaage._index
    Ref<MenuMusic> menu_music;  // splashloading.Instance
    Ref<AdsMediation> ads;      // the mediation manager's Instance
    bool left_route = false;    // a restart zone reloaded the level: its start says so
};

inline Carried& carried(Runtime& rt) {
    return rt.global<Carried>();
}

// The singletons, or null when unset or destroyed.
inline MenuMusic* menu_music(Runtime& rt) {
    auto& r = carried(rt).menu_music;
    return r.present() ? r.raw() : nullptr;
}
inline AdsMediation* ads_manager(Runtime& rt) {
    auto& r = carried(rt).ads;
    return r.present() ? r.raw() : nullptr;
}

}  // namespace slog
