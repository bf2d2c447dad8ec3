// The consent flow: its state machine, and what it starts.
#include "fixture.h"

namespace slog::test {
namespace {

struct Consent : Ads {
    using Ads::Ads;
    ads::ConsentWorld& world() { return rt->consent_stand_in().world(); }
    ads::ConsentSdkStandIn& sdk() { return rt->consent_stand_in(); }
    // Shared record that outlives the object, so alive() can still be asked after the controller
    // has destroyed itself. controller() overwrites it, so it follows the latest controller.
    std::shared_ptr<const Life> life;
    GDPRController& controller() {
        Object& o = object("GDPRController");
        auto& c = add<GDPRController>(o, "GDPRController");
        life = o.life();
        rt->make_live(o);
        // A frame of no length runs the scene start at once, so the consent request already exists
        // when the caller looks at last_request().
        rt->step(0);
        return c;
    }
    bool alive() const { return life && life->alive; }
    // " sdk init" also matches " sdk initialised", so the answers are subtracted. After one
    // request and its answer the counts are 2 - 1 = 1; a second request makes it 3 - 1 = 2.
    int inits() const { return trace.count(" sdk init") - trace.count("sdk initialised"); }
};

TEST(AdsConsent, NoFormAvailableStartsTheAdsAndEnds) {
    Consent a;
    a.manager();
    a.controller();
    // This one is the manager's own scene start; the second, after the consent update, is the one
    // the flow starts.
    EXPECT_EQ(a.inits(), 1);
    a.run(0.5);
    EXPECT_EQ(a.inits(), 2);
    EXPECT_FALSE(a.alive());
    EXPECT_FALSE(a.sdk().last_request()->debug.geography == ads::DebugGeography::EEA);
}

TEST(AdsConsent, AFormClosedWithoutConsentIsShownAgainUntilAccepted) {
    Consent a(Ads::settings_with({{"consent.test_mode", "true"},
                                  {"consent.test_device", "0123456789abcdef0123456789ABCDEF"}}));
    a.world().status = ads::ConsentStatus::Required;
    a.world().form_available = true;
    a.manager();
    a.controller();
    auto& req = *a.sdk().last_request();
    EXPECT_EQ(req.debug.geography, ads::DebugGeography::EEA);
    EXPECT_EQ(req.debug.test_device_ids,
              std::vector<std::string>{"0123456789abcdef0123456789ABCDEF"});
    EXPECT_FALSE(req.tag_under_age_of_consent);
    // Covers the consent update, which takes 0.5 s, and the form load after it.
    a.run(1);
    // Closing without accepting makes the controller load the form again, and the 0.5 s is for
    // that load. One first show plus three after the closes gives the 4 counted below.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(a.sdk().form_on_screen()) << i;
        a.sdk().close();
        a.settle();
        a.run(0.5);
    }
    EXPECT_EQ(a.trace.count("sdk consent show"), 4);
    // Closing a form does not start the ads; only the manager's own request is there.
    EXPECT_EQ(a.inits(), 1);
    ASSERT_TRUE(a.sdk().accept());
    a.settle();
    a.frame();
    EXPECT_EQ(a.inits(), 2);
    EXPECT_FALSE(a.alive());
    a.run(1);  // the load the accepted form started finds the controller gone
    EXPECT_EQ(a.errors(), 0);
}

TEST(AdsConsent, ConsentObtainedWhileAFormLoadsEndsTheFlowWithoutShowing) {
    Consent a;
    a.world().status = ads::ConsentStatus::Required;
    a.world().form_available = true;
    a.manager();
    a.controller();
    a.run(0.6);  // updated at 0.5, the form is loading
    EXPECT_EQ(a.trace.count("sdk consent load"), 1);
    a.world().status = ads::ConsentStatus::Obtained;
    a.frame();
    EXPECT_FALSE(a.alive());
    EXPECT_EQ(a.inits(), 2);
    // Long enough for the pending form load to answer. That late answer must neither show a form
    // nor start the ads a third time.
    a.run(1);
    EXPECT_EQ(a.trace.count("sdk consent show"), 0);
    EXPECT_EQ(a.inits(), 2);
}

// The first three rows fail one step each: update, load, show. The last has no failure and traces
// no error, but a status of NotRequired with a form available does not finish the flow either.
TEST(AdsConsent, ErrorsAndANotRequiredFormLeaveItWaiting) {
    struct Case {
        bool ads::ConsentWorld::*fail;  // null: none
        ads::ConsentStatus status;
        int errors;
    } cases[] = {
        {&ads::ConsentWorld::fail_update, ads::ConsentStatus::Required, 1},
        {&ads::ConsentWorld::fail_load, ads::ConsentStatus::Required, 1},
        {&ads::ConsentWorld::fail_show, ads::ConsentStatus::Required, 1},
        {nullptr, ads::ConsentStatus::NotRequired, 0},
    };
    for (auto& c : cases) {
        Consent a;
        a.world().status = c.status;
        a.world().form_available = true;
        if (c.fail) a.world().*c.fail = true;
        a.manager();
        a.controller();
        // Well past update, load and show, so a controller that is still alive is waiting, not
        // just slow.
        a.run(3);
        EXPECT_TRUE(a.alive());
        EXPECT_EQ(a.errors(), c.errors);
        EXPECT_EQ(a.inits(), 1);
        // Only the per-frame check can still finish it.
        a.world().status = ads::ConsentStatus::Obtained;
        a.frame();
        EXPECT_FALSE(a.alive());
        EXPECT_EQ(a.inits(), 2);
    }
}

TEST(AdsConsent, ASecondControllerRemovesItselfAndNoManagerIsAnError) {
    Consent a;
    GDPRController& first = a.controller();
    // The next controller() call replaces life, so the first record is saved here and put back
    // later to watch the first controller end.
    auto first_life = a.life;
    a.controller();
    EXPECT_FALSE(a.alive());
    EXPECT_EQ(GDPRController::Instance(*a.rt), &first);
    a.life = first_life;
    a.run(0.5);
    // The controller still ends without a manager to start; the missing manager is reported once
    // as an error.
    EXPECT_FALSE(a.alive());
    EXPECT_EQ(a.trace.count("error GDPRController: consent is settled but there is no "
                            "AdmobAdsManager"),
              1);
}

}  // namespace
}  // namespace slog::test
