/*
 * Passes ad requests from scene objects on to the ad service and registers these operations under
 * string names. AdCallBack::start looks up a Handler once; later requests fetch it through
 * service(), so a request made with no service present does nothing. Requests that take a
 * completion callback capture a Ref to the facade and test it before use, since the answer may
 * come after the facade is gone. AdsController holds no service itself: its calls go through
 * adcall, which has to be set before the first of them.
 */
#include "ads/AdCallBack.h"

namespace slog {

void AdCallBack::describe(ClassBuilder<AdCallBack>& b) {
    using A = AdCallBack;
    // Each string equals its method's name, odd spellings such as showsmallbennerbottom included;
    // renaming a method leaves the string as it was. LoadInterstitial is not registered, so it
    // runs only through showinterstitial and the callback given to ShowInt.
    b.field("gameplay", &A::gameplay)
        .op("Show_SmallBanner", &A::Show_SmallBanner)
        .op("Load_SmallBanner", &A::Load_SmallBanner)
        .op("Hide_SmallBanner", &A::Hide_SmallBanner)
        .op("Show_SmallBanner_Right", &A::Show_SmallBanner_Right)
        .op("Hide_SmallBanner_Right", &A::Hide_SmallBanner_Right)
        .op("loadrightbanner", &A::loadrightbanner)
        .op("loadleftbanner", &A::loadleftbanner)
        .op("loadleftbannerbottom", &A::loadleftbannerbottom)
        .op("showleftbanner", &A::showleftbanner)
        .op("hideleftbanner", &A::hideleftbanner)
        .op("showrightbanner", &A::showrightbanner)
        .op("hiderightbanner", &A::hiderightbanner)
        .op("showsmallbennerbottom", &A::showsmallbennerbottom)
        .op("hidesmallbannerbottom", &A::hidesmallbannerbottom)
        .op("Show_LargeBanner", &A::Show_LargeBanner)
        .op("Hide_LargeBanner", &A::Hide_LargeBanner)
        .op("showinterstitial", &A::showinterstitial)
        .op("Show_Admob_InterstitialMain", &A::Show_Admob_InterstitialMain)
        .op("Show_Admob_InterstitialGame", &A::Show_Admob_InterstitialGame)
        .op("Vesta_InterstitialMain_Ad", &A::Vesta_InterstitialMain_Ad)
        .op("Vesta_InterstitialGame_Ad", &A::Vesta_InterstitialGame_Ad)
        .op("ShowAdmobRewardedVideo", &A::ShowAdmobRewardedVideo)
        .op("ShowRewardedVideo_InterstitialAd", &A::ShowRewardedVideo_InterstitialAd)
        .op("Show_Admob_InterstitialRewarded", &A::Show_Admob_InterstitialRewarded)
        .op("OncompleteRewarded", &A::OncompleteRewarded);
}

void AdCallBack::start() {
    Runtime& rt = runtime();
    statics(rt).Instance = Ref<AdCallBack>(this, object().life());
    // Cleared first, so that a search that finds no Handler leaves service() returning null
    // instead of an earlier reference.
    adsControllerInstance.reset();
    if (auto* h = rt.find_object_of_type<Handler>())
        adsControllerInstance = Ref<Handler>(h, h->object().life());
    if (Handler* s = service()) {
        // With AdmobAdsManager as the service, a ready ad makes the load return early and the show
        // display it. With an empty slot the load only sends a request, whose ad serves a later
        // show.
        s->LoadInterstitialAd();
        s->ShowInterstitialAd();
    }
}

void AdCallBack::Show_SmallBanner() {
    if (Handler* s = service()) {
        s->Show_Left_SmallBanner();
        s->Show_Right_SmallBanner();
    }
}
void AdCallBack::Load_SmallBanner() {
    if (Handler* s = service()) {
        s->Load_Left_SmallBanner();
        s->Load_Right_SmallBanner();
    }
}
void AdCallBack::Hide_SmallBanner() {
    if (Handler* s = service()) {
        s->Hide_Left_SmallBannerEvent();
        s->Hide_Right_SmallBannerEvent();
    }
}
// The "right" pair acts on both small banners, like the plain pair.
void AdCallBack::Show_SmallBanner_Right() {
    Show_SmallBanner();
}
void AdCallBack::Hide_SmallBanner_Right() {
    Hide_SmallBanner();
}
void AdCallBack::loadrightbanner() {
    if (Handler* s = service()) s->Load_Right_SmallBanner();
}
void AdCallBack::loadleftbanner() {
    if (Handler* s = service()) s->Load_Left_SmallBanner();
}
void AdCallBack::loadleftbannerbottom() {
    if (Handler* s = service()) s->Load_Left_SmallBannerBottom();
}
void AdCallBack::showleftbanner() {
    if (Handler* s = service()) s->Show_Left_SmallBanner();
}
void AdCallBack::hideleftbanner() {
    if (Handler* s = service()) s->Hide_Left_SmallBannerEvent();
}
// Touches the right banner alone, whereas Show_SmallBanner_Right shows the left one too.
void AdCallBack::showrightbanner() {
    if (Handler* s = service()) s->Show_Right_SmallBanner();
}
void AdCallBack::hiderightbanner() {
    if (Handler* s = service()) s->Hide_Right_SmallBannerEvent();
}
void AdCallBack::showsmallbennerbottom() {
    if (Handler* s = service()) {
        // Asks for a load on each show, so a caller need not call loadleftbannerbottom first.
        s->Load_Left_SmallBannerBottom();
        s->Show_Left_SmallBannerBottom();
    }
}
void AdCallBack::hidesmallbannerbottom() {
    if (Handler* s = service()) s->Hide_Left_SmallBannerBottomEvent();
}
void AdCallBack::Show_LargeBanner() {
    if (Handler* s = service()) s->ShowMediumBanner(BannerPosition::BottomLeft);
}
void AdCallBack::Hide_LargeBanner() {
    if (Handler* s = service()) s->HideMediumBannerEvent();
}
void AdCallBack::LoadInterstitial() {
    if (Handler* s = service()) s->LoadInterstitialAd();
}
void AdCallBack::showinterstitial() {
    if (Handler* s = service()) {
        LoadInterstitial();
        s->ShowInterstitialAd();
    }
}
void AdCallBack::Show_Admob_InterstitialMain() {
    // The callback asks for the next interstitial. It holds a Ref by value, not a bare this,
    // because the facade may be destroyed before the callback runs; LoadInterstitial then checks
    // the service again as well.
    if (Handler* s = service())
        s->ShowInt(
            [self = Ref<AdCallBack>(this, object().life())] {
                if (self.present()) self.raw()->LoadInterstitial();
            },
            false);
}
void AdCallBack::Show_Admob_InterstitialGame() {
    Show_Admob_InterstitialMain();
}
// Unlike showinterstitial, this requests no load first, so it depends on an ad asked for earlier.
void AdCallBack::Vesta_InterstitialMain_Ad() {
    if (Handler* s = service()) s->ShowInterstitialAd();
}
void AdCallBack::Vesta_InterstitialGame_Ad() {
    if (Handler* s = service()) s->ShowInterstitialAd();
}
void AdCallBack::ShowAdmobRewardedVideo() {
    if (Handler* s = service())
        s->ShowRewardedAdsBoth([self = Ref<AdCallBack>(this, object().life())] {
            if (self.present()) self.raw()->OncompleteRewarded();
        });
}
void AdCallBack::ShowRewardedVideo_InterstitialAd() {
    ShowAdmobRewardedVideo();
}
// Passes no callback, so OncompleteRewarded is not handed on from here as it is in
// ShowAdmobRewardedVideo.
void AdCallBack::Show_Admob_InterstitialRewarded() {
    if (Handler* s = service()) s->ShowRewardVideo();
}
void AdCallBack::OncompleteRewarded() {}

// ---- AdsController -----------------------------------------------------------------------

void AdsController::describe(ClassBuilder<AdsController>& b) {
    using C = AdsController;
    b.field("adcall", &C::adcall)
        .op("ShowTopLeft", &C::ShowTopLeft)
        .op("HideTopLeft", &C::HideTopLeft)
        .op("ShowTopRight", &C::ShowTopRight)
        .op("HideTopRight", &C::HideTopRight)
        .op("ShowLargeBanner", &C::ShowLargeBanner)
        .op("HideLargeBanner", &C::HideLargeBanner)
        .op("Interstitial", &C::Interstitial)
        .op("Rewarded", &C::Rewarded);
}

// Reaches both small banners, left and right, despite naming one corner; ShowTopRight ends in the
// same two service calls.
void AdsController::ShowTopLeft() {
    adcall->Show_SmallBanner();
}
void AdsController::HideTopLeft() {
    adcall->Hide_SmallBanner();
}
void AdsController::ShowTopRight() {
    adcall->Show_SmallBanner_Right();
}
void AdsController::HideTopRight() {
    adcall->Hide_SmallBanner_Right();
}
// Ends in ShowMediumBanner at the bottom left.
void AdsController::ShowLargeBanner() {
    adcall->Show_LargeBanner();
}
void AdsController::HideLargeBanner() {
    adcall->Hide_LargeBanner();
}
// Ends in ShowInt with the reload callback, not in ShowInterstitialAd.
void AdsController::Interstitial() {
    adcall->Show_Admob_InterstitialMain();
}
void AdsController::Rewarded() {
    adcall->ShowAdmobRewardedVideo();
}

}  // namespace slog
