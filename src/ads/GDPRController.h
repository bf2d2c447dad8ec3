#pragma once
// The consent flow: refreshes the consent information, loads and shows the consent form while
// consent is required, and once consent is obtained (or no form is available) starts the
// mediation manager's initialisation and removes itself. It survives scene loads until then.
#include <memory>
#include <optional>

#include "platform/ads/consent_sdk.h"
#include "platform/engine/class_desc.h"
#include "platform/engine/runtime.h"

namespace slog {

class GDPRController : public Cloneable<GDPRController, Behaviour> {
  public:
    static void describe(ClassBuilder<GDPRController>& b);
    struct Statics {
        Ref<GDPRController> _instance;
    };
    static Statics& statics(Runtime& rt) { return rt.global<Statics>(); }
    // The live controller, found in the loaded scenes when none is registered yet.
    static GDPRController* Instance(Runtime& rt);

    void awake() override;
    void start() override;
    void update() override;

    void LoadConsentForm();
    bool CheckIfConsentObtained() const;
    bool avoid_rep() const { return avoidRep; }
    const std::shared_ptr<ads::ConsentForm>& consent_form() const { return _consentForm; }

  private:
    void OnConsentInfoUpdated(std::optional<ads::ConsentError> error);
    void OnLoadConsentForm(std::shared_ptr<ads::ConsentForm> consentForm,
                           std::optional<ads::ConsentError> error);
    void OnShowForm(std::optional<ads::ConsentError> error);
    void start_ads_and_finish();
    // Hands a consent SDK completion to the main thread; dropped once the controller is gone.
    struct Post {
        Runtime* rt;
        Ref<GDPRController> self;
        template <class F>
        void operator()(F f) const {
            rt->post([self = self, f = std::move(f)]() mutable {
                if (self.present()) f(*self.raw());
            });
        }
    };
    Post post() { return Post{&runtime(), Ref<GDPRController>(this, object().life())}; }

    std::shared_ptr<ads::ConsentForm> _consentForm;
    bool avoidRep = false;
};

}  // namespace slog
