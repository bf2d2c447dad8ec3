#include "ads/register.h"

#include "ads/AdCallBack.h"
#include "ads/AdmobAdsManager.h"
#include "ads/GDPRController.h"
#include "ads/GamePlayAds.h"
#include "ads/LoadingAds.h"

namespace slog {

namespace {

// No state and no behaviour: scenes may carry it, nothing calls it as a component.
class Admob_LogHelperComponent : public Cloneable<Admob_LogHelperComponent, Behaviour> {
  public:
    static void describe(ClassBuilder<Admob_LogHelperComponent>&) {}
};

}  // namespace

void register_ads_classes(ClassRegistry& reg) {
    register_class<AdmobAdsManager>(reg, "AdmobAdsManager");
    register_class<AdCallBack>(reg, "AdCallBack");
    register_class<AdsController>(reg, "AdsController");
    register_class<GamePlayAds>(reg, "GamePlayAds");
    register_class<LoadingAds>(reg, "LoadingAds");
    register_class<GDPRController>(reg, "GDPRController");
    register_class<Admob_LogHelperComponent>(reg, "Admob_LogHelper");
}

}  // namespace slog
