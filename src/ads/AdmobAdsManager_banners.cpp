// The mediation manager's four banner slots: first small (top-left), second small (top-right),
// third small (bottom-right, high then medium tier) and the medium rectangle.
#include "ads/AdmobAdsManager.h"

namespace slog {

using ads::AdPosition;
using ads::AdSize;
using ads::BannerView;
using S = AdsLoadingStatus;

namespace {

// Maps the game's position to the SDK's value of the same name. The switch has no default, so a
// compiler that checks enum switches can point out a newly added position that is left unmapped
// here.
AdPosition to_sdk(BannerPosition p) {
    switch (p) {
        case BannerPosition::Top:
            return AdPosition::Top;
        case BannerPosition::Bottom:
            return AdPosition::Bottom;
        case BannerPosition::TopLeft:
            return AdPosition::TopLeft;
        case BannerPosition::TopRight:
            return AdPosition::TopRight;
        case BannerPosition::BottomLeft:
            return AdPosition::BottomLeft;
        case BannerPosition::BottomRight:
            return AdPosition::BottomRight;
        case BannerPosition::Center:
            return AdPosition::Center;
    }
    // Reached when a number outside the listed positions was cast to BannerPosition; such a value
    // ends up at the bottom-left corner.
    return AdPosition::BottomLeft;
}

// A banner callback for the view it was bound to; dropped once the field holds another view
// (or none), so a late answer never switches a tier.
template <class Post, class Field, class F>
auto for_view(const Post& post, std::weak_ptr<BannerView> view, Field field, F f) {
    // The callback is stored in the view itself, so it holds the view weakly: a shared pointer
    // would make the view keep itself alive. The arguments are copied into the posted task because
    // that task may run after the SDK's call has returned.
    return [post, view, field, f](auto... args) {
        post([view, field, f, args...](AdmobAdsManager& m) {
            auto v = view.lock();
            // The comparison happens when the task runs, not when the SDK called. If view A is
            // replaced by view B while A's answer waits in the queue, either the lock fails or A
            // differs from B, and the answer is discarded.
            if (!v || v != m.*field) return;
            f(m, args...);
        });
    };
}

}  // namespace

// Puts a fresh view into the given field and also returns it. Nothing is requested yet: the caller
// binds the callbacks and then starts the load. The field is passed by reference, so a slot or
// tier replaces just its own view.
std::shared_ptr<BannerView> AdmobAdsManager::new_banner(std::shared_ptr<BannerView>& field,
                                                        const std::string& unit, AdSize size,
                                                        AdPosition pos) {
    // The old view is destroyed explicitly, since another shared pointer could still hold it after
    // the reset. Clearing the field before the create call means that an exception there leaves it
    // empty instead of pointing at a destroyed view.
    if (field) {
        field->destroy();
        field.reset();
    }
    field = sdk().create_banner(unit, size, pos);
    return field;
}

// The prefix brings its own colon and space: "Small Banner Error: " with the exception text "no
// view" logs "Small Banner Error: no view". Exceptions not derived from std::exception pass
// through to the caller.
template <class F>
void AdmobAdsManager::catching(const char* prefix, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Logging::Log(runtime(), std::string(prefix) + e.what());
    }
}

// ---- first small banner ------------------------------------------------------------------

bool AdmobAdsManager::IsSmallFirstBannerReady() {
    // Reflects the last load answer accepted for this slot, not whether the banner is on screen;
    // hiding leaves it unchanged.
    return statics(runtime()).isSmallBannerLoadedFirst;
}

// Requests the high tier for the top-left slot and returns without waiting; the outcome arrives
// through the bound callbacks. The same method is the retry run by the slot's fallback event, so
// it tests the current state before it touches the view.
void AdmobAdsManager::Load_Left_SmallBanner() {
    Runtime& rt = runtime();
    Statics& st = statics(rt);
    // A loaded view has to be kept: going past this check would let new_banner destroy a banner
    // that may be on screen.
    if (IsSmallFirstBannerReady()) return;
    if (Handler::statics(rt).smallBannerStatus == S::Loading) return;
    if (!network()) return;
    // A failed load clears this flag, so the retry raised by that failure ends here without a new
    // request.
    if (!st.FirstBanner_High_Ecpm) return;
    new_banner(SmallBanner_L_High_Ecpm, ADMOB_ID->SmallBanner_L_High_Ecpm, AdSize::Banner(),
               AdPosition::TopLeft);
    // The retry goes on the medium event because that is the one raised when the high tier fails.
    // It is subscribed before the load starts, so even a quick failure finds it there.
    add_First_Small_Banner_Medium_Ecpm(
        rt, retry("Load_Left_SmallBanner", &AdmobAdsManager::Load_Left_SmallBanner));
    Logging::Log(rt, "FirstSmallBanner_H_Ecpm");
    // The callbacks must be on the new view before load, or an early answer would have no handler.
    // The hide that follows the load keeps the banner off screen until a show step asks for it.
    BindSmallBannerFirstHighEcpm();
    SmallBanner_L_High_Ecpm->load(ads::AdRequest{});
    SmallBanner_L_High_Ecpm->hide();
}

// Needs a view in the field, which is dereferenced at once; the load step calls this after
// new_banner. Callbacks belong to one view, so a replacement has to be bound again.
void AdmobAdsManager::BindSmallBannerFirstHighEcpm() {
    auto& v = *SmallBanner_L_High_Ecpm;
    // A pointer to the member, not a copy of its value, lets for_view read what the field holds at
    // the time the answer is processed.
    constexpr auto field = &AdmobAdsManager::SmallBanner_L_High_Ecpm;
    v.loaded.set(for_view(post(), SmallBanner_L_High_Ecpm, field, [](AdmobAdsManager& m) {
        Runtime& rt = m.runtime();
        Statics& st = statics(rt);
        if (!st.FirstBanner_High_Ecpm) return;
        Handler::statics(rt).smallBannerStatus = S::Loaded;
        // Success makes the retry unnecessary. The callback is built anew for the removal, so its
        // name and method must stay the same as those used at subscription for the two to match.
        remove_First_Small_Banner_Medium_Ecpm(
            rt, m.retry("Load_Left_SmallBanner", &AdmobAdsManager::Load_Left_SmallBanner));
        Logging::Log(rt, "GR >> FirstSmallBanner_H_Loaded_Ecpm");
        st.isSmallBannerLoadedFirst = true;
        st.FirstBanner_High_Ecpm = true;
        st.FirstBanner_Medium_Ecpm = false;
    }));
    // The high flag stays true after a success, so a later failure reported by the same view is
    // handled here too and takes the ready flag back to false.
    v.load_failed.set(
        for_view(post(), SmallBanner_L_High_Ecpm, field, [](AdmobAdsManager& m, ads::AdError) {
            Runtime& rt = m.runtime();
            Statics& st = statics(rt);
            if (!st.FirstBanner_High_Ecpm) return;
            Handler::statics(rt).smallBannerStatus = S::NoInventory;
            Logging::Log(rt, "GR >> FirstSmallBanner_H_Fail_Ecpm");
            // The flags must be settled before raise, because the retry reads them. With high
            // already false the load step stops at its tier test; with high still true it would
            // request the same failed tier again.
            st.isSmallBannerLoadedFirst = false;
            st.FirstBanner_High_Ecpm = false;
            st.FirstBanner_Medium_Ecpm = true;
            st.First_Small_Banner_Medium_Ecpm.raise();
        }));
}

// Does nothing while the slot has no view. The view and the ready flag are kept, so a later show
// can use the same banner.
void AdmobAdsManager::Hide_Left_SmallBannerEvent() {
    if (!SmallBanner_L_High_Ecpm) return;
    SmallBanner_L_High_Ecpm->hide();
    Logging::Log(runtime(), "GR >> Admob:smallBanner:Hide_H_Ecpm");
}

// Hides first, even before the initialisation check, so a call that then returns early still takes
// a visible banner off screen. This hide runs outside catching, so an exception from it reaches
// the caller.
void AdmobAdsManager::Show_Left_SmallBanner() {
    Hide_Left_SmallBannerEvent();
    catching("Small Banner Error: ", [&] {
        Runtime& rt = runtime();
        if (!isAdmobInitialized) return;
        if (!statics(rt).FirstBanner_High_Ecpm) {
            Load_Left_SmallBanner();
            return;
        }
        // The view exists from the moment a load is requested, so its presence does not prove that
        // an ad has arrived; the ready flag is not consulted here.
        if (!SmallBanner_L_High_Ecpm) return;
        Logging::Log(rt, "GR >> FirstBanner_High_Ecpm_Show");
        SmallBanner_L_High_Ecpm->hide();
        SmallBanner_L_High_Ecpm->show();
        SmallBanner_L_High_Ecpm->set_position(AdPosition::TopLeft);
        rt.log("first Banner high");
    });
}

// ---- second small banner -----------------------------------------------------------------

bool AdmobAdsManager::IsSecondBannerReady() {
    return statics(runtime()).isSmallBannerLoadedSecond;
}

// Follows the same steps as the top-left slot but tests small2ndBannerStatus, so a Loading status
// on one of these two slots does not hold back the other.
void AdmobAdsManager::Load_Right_SmallBanner() {
    Runtime& rt = runtime();
    Statics& st = statics(rt);
    if (IsSecondBannerReady()) return;
    if (Handler::statics(rt).small2ndBannerStatus == S::Loading) return;
    if (!network()) return;
    if (!st.SecondBanner_High_Ecpm) return;
    new_banner(SmallBanner_R_High_Ecpm, ADMOB_ID->SmallBanner_R_High_Ecpm, AdSize::Banner(),
               AdPosition::TopRight);
    add_Second_Small_banner_Medium_Ecpm(
        rt, retry("Load_Right_SmallBanner", &AdmobAdsManager::Load_Right_SmallBanner));
    Logging::Log(rt, "SecondSmallBanner_H_Ecpm");
    // Binding comes after new_banner, which fills the field, and before load, which can trigger
    // the callbacks.
    BindSmallBannerSecondHighEcpm();
    SmallBanner_R_High_Ecpm->load(ads::AdRequest{});
    SmallBanner_R_High_Ecpm->hide();
}

void AdmobAdsManager::BindSmallBannerSecondHighEcpm() {
    auto& v = *SmallBanner_R_High_Ecpm;
    constexpr auto field = &AdmobAdsManager::SmallBanner_R_High_Ecpm;
    v.loaded.set(for_view(post(), SmallBanner_R_High_Ecpm, field, [](AdmobAdsManager& m) {
        Runtime& rt = m.runtime();
        Statics& st = statics(rt);
        // An answer for a tier that has been switched off changes neither the status nor the ready
        // flag.
        if (!st.SecondBanner_High_Ecpm) return;
        Handler::statics(rt).small2ndBannerStatus = S::Loaded;
        Logging::Log(rt, "GR >> 2ndSmallBanner_H_Loaded_Ecpm");
        remove_Second_Small_banner_Medium_Ecpm(
            rt, m.retry("Load_Right_SmallBanner", &AdmobAdsManager::Load_Right_SmallBanner));
        st.isSmallBannerLoadedSecond = true;
        st.SecondBanner_High_Ecpm = true;
        st.SecondBanner_Medium_Ecpm = false;
    }));
    v.load_failed.set(
        for_view(post(), SmallBanner_R_High_Ecpm, field, [](AdmobAdsManager& m, ads::AdError) {
            Runtime& rt = m.runtime();
            Statics& st = statics(rt);
            if (!st.SecondBanner_High_Ecpm) return;
            Handler::statics(rt).small2ndBannerStatus = S::NoInventory;
            // Ready and tier flags change before the raise at the end, since the subscribed
            // Load_Right_SmallBanner tests both of them.
            st.isSmallBannerLoadedSecond = false;
            st.SecondBanner_High_Ecpm = false;
            st.SecondBanner_Medium_Ecpm = true;
            Logging::Log(rt, "GR >> 2ndSmallBanner_H_Failed_Ecpm");
            st.Second_Small_banner_Medium_Ecpm.raise();
        }));
}

void AdmobAdsManager::Hide_Right_SmallBannerEvent() {
    if (!SmallBanner_R_High_Ecpm) return;
    SmallBanner_R_High_Ecpm->hide();
    Logging::Log(runtime(), "GR >> Admob:smallBanner:Hide_H_Ecpm");
}

// The view is hidden, shown and then moved to its corner again. As with the left slot, the opening
// hide takes effect even when the SDK is not initialised yet.
void AdmobAdsManager::Show_Right_SmallBanner() {
    Hide_Right_SmallBannerEvent();
    catching("Small Banner Error: ", [&] {
        Runtime& rt = runtime();
        if (!isAdmobInitialized) return;
        if (!statics(rt).SecondBanner_High_Ecpm) {
            Load_Right_SmallBanner();
            return;
        }
        if (!SmallBanner_R_High_Ecpm) return;
        SmallBanner_R_High_Ecpm->hide();
        SmallBanner_R_High_Ecpm->show();
        SmallBanner_R_High_Ecpm->set_position(AdPosition::TopRight);
        Logging::Log(rt, "GR >> SecondBanner_High__Ecpm_Show");
        rt.log("right banner high");
    });
}

// ---- third small banner: high tier, then medium ------------------------------------------

bool AdmobAdsManager::IsSmallThirdBannerReady() {
    return statics(runtime()).isSmallBannerLoadedThird;
}

// Picks the tier from the flags at each call. In a new process high is true and medium false, so
// the high unit is requested; if that fails the flags swap, the raised event calls this method
// again and the medium branch runs.
void AdmobAdsManager::Load_Left_SmallBannerBottom() {
    Runtime& rt = runtime();
    Statics& st = statics(rt);
    if (IsSmallThirdBannerReady()) return;
    // This status is shared with the first small slot, whose callbacks write it too, so a Loading
    // value stops a request for either slot.
    if (Handler::statics(rt).smallBannerStatus == S::Loading) return;
    if (!network()) return;
    std::shared_ptr<BannerView> view;
    // One retry serves both tiers, because the tier is chosen when it runs and not when it is
    // subscribed.
    auto again =
        retry("Load_Left_SmallBannerBottom", &AdmobAdsManager::Load_Left_SmallBannerBottom);
    if (st.ThirdBanner_High_Ecpm) {
        view = new_banner(SmallBannerBottom_L_High_Ecpm, ADMOB_ID->SmallBannerBottom_L_High_Ecpm,
                          AdSize::Banner(), AdPosition::BottomRight);
        add_Third_Small_Banner_Medium_Ecpm(rt, again);
        Logging::Log(rt, "ThirdSmallBannerBottom_H_Ecpm");
        BindSmallBannerThirdHighEcpm();
    } else if (st.ThirdBanner_Medium_Ecpm) {
        view =
            new_banner(SmallBannerBottom_L_Medium_Ecpm, ADMOB_ID->SmallBannerBottom_L_Medium_Ecpm,
                       AdSize::Banner(), AdPosition::BottomRight);
        add_Third_Small_Banner_Low_Ecpm(rt, again);
        Logging::Log(rt, "ThirdSmallBanner_M_Ecpm");
        BindSmallBannerThirdMediumEcpm();
    } else {
        return;
    }
    // Common to both tiers: by now the chosen view has its callbacks, and it stays hidden until
    // the show step.
    view->load(ads::AdRequest{});
    view->hide();
}

void AdmobAdsManager::BindSmallBannerThirdHighEcpm() {
    auto& v = *SmallBannerBottom_L_High_Ecpm;
    constexpr auto field = &AdmobAdsManager::SmallBannerBottom_L_High_Ecpm;
    v.loaded.set(for_view(post(), SmallBannerBottom_L_High_Ecpm, field, [](AdmobAdsManager& m) {
        Runtime& rt = m.runtime();
        Statics& st = statics(rt);
        if (!st.ThirdBanner_High_Ecpm) return;
        Handler::statics(rt).smallBannerStatus = S::Loaded;
        remove_Third_Small_Banner_Medium_Ecpm(
            rt,
            m.retry("Load_Left_SmallBannerBottom", &AdmobAdsManager::Load_Left_SmallBannerBottom));
        Logging::Log(rt, "GR >> ThirdSmallBanner_H_Loaded_Ecpm");
        st.isSmallBannerLoadedThird = true;
        st.ThirdBanner_High_Ecpm = true;
        st.ThirdBanner_Medium_Ecpm = false;
    }));
    v.load_failed.set(for_view(post(), SmallBannerBottom_L_High_Ecpm, field,
                               [](AdmobAdsManager& m, ads::AdError) {
                                   Runtime& rt = m.runtime();
                                   Statics& st = statics(rt);
                                   if (!st.ThirdBanner_High_Ecpm) return;
                                   Handler::statics(rt).smallBannerStatus = S::NoInventory;
                                   Logging::Log(rt, "GR >> ThirdSmallBanner_H_Fail_Ecpm");
                                   // High false and medium true must be in place before the raise:
                                   // the retry then passes the ready test, skips the high branch
                                   // and requests the medium unit.
                                   st.isSmallBannerLoadedThird = false;
                                   st.ThirdBanner_High_Ecpm = false;
                                   st.ThirdBanner_Medium_Ecpm = true;
                                   st.Third_Small_Banner_Medium_Ecpm.raise();
                               }));
}

void AdmobAdsManager::BindSmallBannerThirdMediumEcpm() {
    auto& v = *SmallBannerBottom_L_Medium_Ecpm;
    constexpr auto field = &AdmobAdsManager::SmallBannerBottom_L_Medium_Ecpm;
    v.loaded.set(for_view(post(), SmallBannerBottom_L_Medium_Ecpm, field, [](AdmobAdsManager& m) {
        Runtime& rt = m.runtime();
        Statics& st = statics(rt);
        // The medium callbacks test the medium flag, so a medium answer counts just while that
        // tier is the active one.
        if (!st.ThirdBanner_Medium_Ecpm) return;
        Handler::statics(rt).smallBannerStatus = S::Loaded;
        remove_Third_Small_Banner_Low_Ecpm(
            rt,
            m.retry("Load_Left_SmallBannerBottom", &AdmobAdsManager::Load_Left_SmallBannerBottom));
        Logging::Log(rt, "GR >> ThirdSmallBanner_M_Loaded_Ecpm");
        st.isSmallBannerLoadedThird = true;
        st.ThirdBanner_High_Ecpm = false;
        st.ThirdBanner_Medium_Ecpm = true;
    }));
    // No tier test and nothing raised: the next load asks the medium tier again.
    v.load_failed.set(for_view(post(), SmallBannerBottom_L_Medium_Ecpm, field,
                               [](AdmobAdsManager& m, ads::AdError) {
                                   Runtime& rt = m.runtime();
                                   // Both values matter to the next load: NoInventory gets past
                                   // its Loading test and the false ready flag past its ready
                                   // test, so a new medium view can replace this one.
                                   Handler::statics(rt).smallBannerStatus = S::NoInventory;
                                   Logging::Log(rt, "GR >> ThirdSmallBanner_M_Fail_Ecpm");
                                   statics(rt).isSmallBannerLoadedThird = false;
                               }));
}

void AdmobAdsManager::Hide_Left_SmallBannerBottomEvent() {
    Runtime& rt = runtime();
    // The tiers are checked separately because a fallback leaves the failed high view in its field
    // beside the medium one.
    if (SmallBannerBottom_L_High_Ecpm) {
        SmallBannerBottom_L_High_Ecpm->hide();
        Logging::Log(rt, "GR >> Admob:smallBannerBottom:Hide_H_Ecpm");
    }
    if (SmallBannerBottom_L_Medium_Ecpm) {
        SmallBannerBottom_L_Medium_Ecpm->hide();
        Logging::Log(rt, "GR >> Admob:smallBannerBottom:Hide_M_Ecpm");
    }
}

void AdmobAdsManager::Show_Left_SmallBannerBottom() {
    Hide_Left_SmallBannerBottomEvent();
    catching("Small Banner Error: ", [&] {
        Runtime& rt = runtime();
        Statics& st = statics(rt);
        if (!isAdmobInitialized) return;
        // Uses the same order of flags as the load step, so the view shown belongs to the tier
        // last requested. After a high failure the flags read false and true, and the medium view
        // is shown.
        if (st.ThirdBanner_High_Ecpm) {
            if (auto& v = SmallBannerBottom_L_High_Ecpm) {
                Logging::Log(rt, "GR >> ThirdBanner_High_Ecpm_Show");
                v->hide();
                v->show();
                v->set_position(AdPosition::BottomRight);
                rt.log("botom High");
            }
        } else if (st.ThirdBanner_Medium_Ecpm) {
            if (auto& v = SmallBannerBottom_L_Medium_Ecpm) {
                Logging::Log(rt, "GR >> ThirdBanner_Medium_Ecpm_Show");
                v->hide();
                v->show();
                v->set_position(AdPosition::BottomRight);
                rt.log("botom Medium");
            }
        } else {
            Load_Left_SmallBannerBottom();
        }
    });
}

// ---- medium rectangle --------------------------------------------------------------------

bool AdmobAdsManager::IsMediumBannerReady() {
    return statics(runtime()).isMediumBannerLoaded;
}

// Requests the medium rectangle under its own status and flags, independent of the small slots. It
// is created at the bottom-left, but ShowMediumBanner moves it to the position asked for.
void AdmobAdsManager::LoadMediumBanner() {
    Runtime& rt = runtime();
    Statics& st = statics(rt);
    if (IsMediumBannerReady()) return;
    if (Handler::statics(rt).mediumBannerStatus == S::Loading) return;
    if (!network()) return;
    if (!st.MediumBanner_High_Ecpm) return;
    add_MediumbannerMediumEcpm(rt, retry("LoadMediumBanner", &AdmobAdsManager::LoadMediumBanner));
    new_banner(MediumBannerHighEcpm, ADMOB_ID->MediumBanner_High_Ecpm, AdSize::MediumRectangle(),
               AdPosition::BottomLeft);
    BindMediumBannerEvents_H_Ecpm();
    MediumBannerHighEcpm->load(ads::AdRequest{});
    MediumBannerHighEcpm->hide();
}

void AdmobAdsManager::BindMediumBannerEvents_H_Ecpm() {
    auto& v = *MediumBannerHighEcpm;
    constexpr auto field = &AdmobAdsManager::MediumBannerHighEcpm;
    // Captures nothing and takes the manager as an argument, so the stored callbacks hold no
    // reference to a manager that may be gone when they run.
    auto again = [](AdmobAdsManager& m) {
        return m.retry("LoadMediumBanner", &AdmobAdsManager::LoadMediumBanner);
    };
    v.loaded.set(for_view(post(), MediumBannerHighEcpm, field, [again](AdmobAdsManager& m) {
        Runtime& rt = m.runtime();
        Statics& st = statics(rt);
        if (!st.MediumBanner_High_Ecpm) return;
        Handler::statics(rt).mediumBannerStatus = S::Loaded;
        Admob_LogHelper::LogSender(rt, AdmobEvents::MediumBanner_Loaded_HighEcpm);
        remove_MediumbannerMediumEcpm(rt, again(m));
        st.isMediumBannerLoaded = true;
    }));
    v.load_failed.set(
        for_view(post(), MediumBannerHighEcpm, field, [](AdmobAdsManager& m, ads::AdError) {
            Runtime& rt = m.runtime();
            Statics& st = statics(rt);
            if (!st.MediumBanner_High_Ecpm) return;
            // A failure leaves NotLoaded here, where the small slots record NoInventory; code that
            // reads the statuses has to expect both.
            Handler::statics(rt).mediumBannerStatus = S::NotLoaded;
            Admob_LogHelper::LogSender(rt, AdmobEvents::MediumBanner_NoInventory_HighEcpm);
            st.MediumBanner_High_Ecpm = false;
            st.MediumBanner_Medium_Ecpm = true;
            st.isMediumBannerLoaded = false;
            st.MediumbannerMediumEcpm.raise();
        }));
    // Opening or closing the banner also removes the retry, but leaves the ready flag and the view
    // as they are, so a load call after closing still returns early.
    v.opened.set(for_view(post(), MediumBannerHighEcpm, field, [again](AdmobAdsManager& m) {
        Runtime& rt = m.runtime();
        if (!statics(rt).MediumBanner_High_Ecpm) return;
        Admob_LogHelper::LogSender(rt, AdmobEvents::MediumBanner_Displayed_HighEcpm);
        remove_MediumbannerMediumEcpm(rt, again(m));
    }));
    v.closed.set(for_view(post(), MediumBannerHighEcpm, field, [again](AdmobAdsManager& m) {
        remove_MediumbannerMediumEcpm(m.runtime(), again(m));
    }));
}

// Unlike the small slots, this does not hide the banner before its checks: when it returns early,
// a visible banner stays where it is.
void AdmobAdsManager::ShowMediumBanner(BannerPosition pos) {
    catching("Medium Banner Error: ", [&] {
        Runtime& rt = runtime();
        if (!isAdmobInitialized || !statics(rt).MediumBanner_High_Ecpm) return;
        // Sent before the view is checked, so the event records a request to show even when there
        // is no view.
        Admob_LogHelper::LogSender(rt, AdmobEvents::MediumBanner_Show_MediumEcpm);
        if (!MediumBannerHighEcpm) return;
        MediumBannerHighEcpm->hide();
        MediumBannerHighEcpm->show();
        MediumBannerHighEcpm->set_position(to_sdk(pos));
    });
}

void AdmobAdsManager::ShowMediumBanner(int pos) {
    // Checked before the cast, so a number such as -1 or 7 raises an error instead of falling
    // through to the default corner in to_sdk. The throw is outside catching and reaches the
    // calling script or button.
    if (pos < 0 || pos > static_cast<int>(BannerPosition::Center))
        throw SceneError("AdmobAdsManager.ShowMediumBanner: no banner position " +
                         std::to_string(pos) + " (0 top to 6 centre)");
    ShowMediumBanner(static_cast<BannerPosition>(pos));
}

void AdmobAdsManager::showmediumbanner() {
    ShowMediumBanner(BannerPosition::BottomLeft);
}

void AdmobAdsManager::HideMediumBannerEvent() {
    // Hides without destroying, so the loaded banner can be shown again, possibly at another
    // position.
    if (!MediumBannerHighEcpm) return;
    Logging::Log(runtime(), "GR >> Admob:mediumBanner:Hide_H_Ecpm");
    MediumBannerHighEcpm->hide();
}

}  // namespace slog
