/*
 * Settles the user's consent before starting the ads. After the consent SDK's update, an available
 * form is loaded and, while consent is required, shown and then loaded again; with no form
 * available the ads start directly. Meanwhile update() polls the status and starts the ads once
 * consent is obtained. Both routes end in start_ads_and_finish, which initialises the manager and
 * destroys this object. SDK results come back through post() as member calls, and one instance is
 * kept across scenes.
 */
#include "ads/GDPRController.h"

#include "ads/AdmobAdsManager.h"

namespace slog {

namespace {

std::optional<ads::ConsentError> copy(const std::unique_ptr<ads::ConsentError>& e) {
    if (!e) return std::nullopt;
    return *e;
}

}  // namespace

void GDPRController::describe(ClassBuilder<GDPRController>& b) {
    b.op("LoadConsentForm", &GDPRController::LoadConsentForm);
}

// Adopts a controller found in the scene when none is recorded, which covers calls made before its
// awake has run. Returns null when there is none, so callers must test the result.
GDPRController* GDPRController::Instance(Runtime& rt) {
    auto& inst = statics(rt)._instance;
    if (!inst.present()) {
        if (auto* found = rt.find_object_of_type<GDPRController>()) {
            inst = Ref<GDPRController>(found, found->object().life());
            rt.dont_destroy_on_load(found->object());
        }
    }
    return inst.present() ? inst.raw() : nullptr;
}

void GDPRController::awake() {
    Runtime& rt = runtime();
    auto& inst = statics(rt)._instance;
    if (!inst.present()) {
        inst = Ref<GDPRController>(this, object().life());
        rt.dont_destroy_on_load(object());
    } else if (inst.raw() != this) {
        // A second controller removes its own object, so the first one keeps the consent flow.
        rt.destroy(object());
    }
}

void GDPRController::start() {
    Runtime& rt = runtime();
    ads::ConsentRequestParameters params;
    params.tag_under_age_of_consent = false;
    // Debug settings only reach test devices; a release build leaves the flag off.
    if (rt.settings().ad("consent.test_mode") == "true") {
        params.debug.geography = ads::DebugGeography::EEA;
        params.debug.test_device_ids = {rt.settings().ad("consent.test_device")};
    }
    rt.consent_sdk().update(params, [p = post()](std::unique_ptr<ads::ConsentError> e) {
        p([err = copy(e)](GDPRController& c) { c.OnConsentInfoUpdated(err); });
    });
}

void GDPRController::OnConsentInfoUpdated(std::optional<ads::ConsentError> error) {
    Runtime& rt = runtime();
    // An error ends this step without starting the ads; update() can still start them if the
    // status is Obtained.
    if (error) {
        rt.log_error(error->message);
        return;
    }
    if (rt.consent_sdk().is_form_available()) {
        LoadConsentForm();
        return;
    }
    start_ads_and_finish();
}

void GDPRController::LoadConsentForm() {
    runtime().consent_sdk().load_form(
        [p = post()](std::shared_ptr<ads::ConsentForm> form, std::unique_ptr<ads::ConsentError> e) {
            p([form, err = copy(e)](GDPRController& c) { c.OnLoadConsentForm(form, err); });
        });
}

void GDPRController::OnLoadConsentForm(std::shared_ptr<ads::ConsentForm> consentForm,
                                       std::optional<ads::ConsentError> error) {
    Runtime& rt = runtime();
    if (error) {
        rt.log_error(error->message);
        return;
    }
    _consentForm = std::move(consentForm);
    // Once consent is given, the form reloaded by OnShowForm is kept but not shown, and update()
    // starts the ads.
    if (rt.consent_sdk().status() == ads::ConsentStatus::Required && _consentForm)
        _consentForm->show([p = post()](std::unique_ptr<ads::ConsentError> e) {
            p([err = copy(e)](GDPRController& c) { c.OnShowForm(err); });
        });
}

void GDPRController::OnShowForm(std::optional<ads::ConsentError> error) {
    if (error) {
        runtime().log_error(error->message);
        return;
    }
    // Loading again brings the form back if consent is still Required.
    LoadConsentForm();
}

void GDPRController::update() {
    if (runtime().consent_sdk().status() == ads::ConsentStatus::Obtained && !avoidRep) {
        // Set first, so a further update before the object is gone does not start the ads again.
        avoidRep = true;
        start_ads_and_finish();
    }
}

void GDPRController::start_ads_and_finish() {
    Runtime& rt = runtime();
    if (auto* m = AdmobAdsManager::instance(rt))
        m->InitializeallAds();
    else
        rt.log_error(
            "GDPRController: consent is settled but there is no AdmobAdsManager to initialise; "
            "the ads start when a manager's scene starts");
    rt.destroy(object());
}

bool GDPRController::CheckIfConsentObtained() const {
    return runtime().consent_sdk().status() == ads::ConsentStatus::Obtained;
}

}  // namespace slog
