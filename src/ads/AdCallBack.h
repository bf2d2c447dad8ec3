#pragma once
// The facades through which buttons, panels and menus ask for ads without knowing the manager:
// AdCallBack finds the ad service when its scene starts and forwards each call to it;
// AdsController forwards eight UI actions to an AdCallBack.
#include "ads/Handler.h"

namespace slog {

class AdCallBack : public Cloneable<AdCallBack, Behaviour> {
  public:
    static void describe(ClassBuilder<AdCallBack>& b);
    struct Statics {
        Ref<AdCallBack> Instance;  // the facade of the most recently started scene with one
    };
    static Statics& statics(Runtime& rt) { return rt.global<Statics>(); }

    Ref<Handler> adsControllerInstance;
    bool gameplay = false;  // scene data; nothing reads it

    // Every scene with a facade asks for an interstitial and shows it as soon as it starts.
    void start() override;

    void Show_SmallBanner();
    void Load_SmallBanner();
    void Hide_SmallBanner();
    void Show_SmallBanner_Right();
    void Hide_SmallBanner_Right();
    void loadrightbanner();
    void loadleftbanner();
    void loadleftbannerbottom();
    void showleftbanner();
    void hideleftbanner();
    void showrightbanner();
    void hiderightbanner();
    void showsmallbennerbottom();
    void hidesmallbannerbottom();
    void Show_LargeBanner();
    void Hide_LargeBanner();
    void showinterstitial();
    void Show_Admob_InterstitialMain();
    void Show_Admob_InterstitialGame();
    void Vesta_InterstitialMain_Ad();
    void Vesta_InterstitialGame_Ad();
    void ShowAdmobRewardedVideo();
    void ShowRewardedVideo_InterstitialAd();
    void Show_Admob_InterstitialRewarded();
    void OncompleteRewarded();

  private:
    void LoadInterstitial();
    Handler* service() const {
        return adsControllerInstance.present() ? adsControllerInstance.raw() : nullptr;
    }
};

class AdsController : public Cloneable<AdsController, Behaviour> {
  public:
    static void describe(ClassBuilder<AdsController>& b);
    Ref<AdCallBack> adcall;  // must be set in the scene

    void ShowTopLeft();
    void HideTopLeft();
    void ShowTopRight();
    void HideTopRight();
    void ShowLargeBanner();
    void HideLargeBanner();
    void Interstitial();
    void Rewarded();
};

}  // namespace slog
