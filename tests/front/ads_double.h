/*
 * Appends the name of each ad call to one list, so a test can compare which calls a screen made
 * and in what order. The double stays owned by the test: install hands the runtime a reference to
 * it tied to a shared life flag, and destroy only clears that flag, so the recorded calls remain
 * readable.
 */
#pragma once
// A recording stand-in for the ad mediation manager's singleton, for the screens' ad calls.
#include <memory>
#include <string>
#include <vector>

#include "progress/carried.h"

namespace slog::test {

struct AdsDouble : AdsMediation {
    std::vector<std::string> calls;
    std::shared_ptr<Life> life = std::make_shared<Life>();
    void Load_Left_SmallBanner() override { calls.push_back("Load_Left_SmallBanner"); }
    void Show_Left_SmallBanner() override { calls.push_back("Show_Left_SmallBanner"); }
    void Hide_Left_SmallBannerEvent() override { calls.push_back("Hide_Left_SmallBannerEvent"); }
    void Hide_Left_SmallBannerBottomEvent() override {
        calls.push_back("Hide_Left_SmallBannerBottomEvent");
    }
    void LoadMediumBanner() override { calls.push_back("LoadMediumBanner"); }
    void ShowMediumBanner(BannerPosition pos) override {
        calls.push_back("ShowMediumBanner " + std::to_string(static_cast<int>(pos)));
    }
    // A separate method from ShowMediumBanner, without a position, so the two are recorded under
    // different strings.
    void showmediumbanner() override { calls.push_back("showmediumbanner"); }
    void HideMediumBannerEvent() override { calls.push_back("HideMediumBannerEvent"); }
    void ShowInterstitialAd() override { calls.push_back("ShowInterstitialAd"); }

    void install(Runtime& rt) { carried(rt).ads = Ref<AdsMediation>(this, life); }
    // The manager's object destroyed: the singleton reads as absent.
    void destroy() { life->alive = false; }
};

}  // namespace slog::test
