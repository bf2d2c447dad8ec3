/*
 * Plays the part of an ad SDK and its consent component for a scripted run of the game. A call
 * that needs an answer is traced on the main thread, then its answer is queued on an AnswerThread
 * with a due time in game time. When it runs, the answer fires events and callbacks directly, but
 * posts traces, pauses and banner state back to the main thread. Full-screen ads share one Screen,
 * which showing an ad fills and closing it empties, so one ad at a time can be up. For consent
 * forms, the stored close callback marks a form as on screen.
 */
#include "platform/ads/stand_ins.h"

#include <algorithm>
#include <utility>

namespace slog::ads {

const char* position_name(AdPosition p) {
    switch (p) {
        case AdPosition::Top:
            return "top";
        case AdPosition::Bottom:
            return "bottom";
        case AdPosition::TopLeft:
            return "top-left";
        case AdPosition::TopRight:
            return "top-right";
        case AdPosition::BottomLeft:
            return "bottom-left";
        case AdPosition::BottomRight:
            return "bottom-right";
        case AdPosition::Center:
            return "center";
    }
    // Reached when p holds a value that matches none of the cases above, such as a number cast to
    // the enum.
    return "?";
}

const char* orientation_name(ScreenOrientation o) {
    switch (o) {
        case ScreenOrientation::Portrait:
            return "portrait";
        case ScreenOrientation::LandscapeLeft:
            return "landscape-left";
        case ScreenOrientation::LandscapeRight:
            return "landscape-right";
        case ScreenOrientation::PortraitUpsideDown:
            return "portrait-upside-down";
    }
    return "?";
}

const char* consent_status_name(ConsentStatus s) {
    switch (s) {
        case ConsentStatus::Unknown:
            return "unknown";
        case ConsentStatus::NotRequired:
            return "not-required";
        case ConsentStatus::Required:
            return "required";
        case ConsentStatus::Obtained:
            return "obtained";
    }
    return "?";
}

namespace {

// Used for both the trace line and the error handed to the game, so the two agree.
const char* const kNoFill = "No fill";

}  // namespace

// The full-screen ad on screen and how to reach its reward. Main thread only.
struct AdsSdkStandIn::Screen {
    // Null means nothing is on screen; the other two fields matter only while this is set. The ad
    // holds this Screen in turn, a cycle that lasts until close() or the destructor resets it.
    std::shared_ptr<FullScreenAd> ad;
    std::string kind;
    // Empty for kinds that grant no reward, which is how reward() tells them apart.
    std::function<void()> on_reward;
};

// ---- full-screen handles -----------------------------------------------------------------

namespace {

// The behaviour common to the four full-screen kinds; Base supplies the interface and its events.
// An ad can be shown once. It must be owned by a shared_ptr, as load() makes it, because show_ad()
// calls shared_from_this().
template <class Base>
class StandInAd : public Base, public std::enable_shared_from_this<StandInAd<Base>> {
  public:
    StandInAd(StandInHost& host, AnswerThread& answers,
              std::shared_ptr<AdsSdkStandIn::Screen> screen, const char* kind, std::string unit)
        : host_(host),
          answers_(answers),
          screen_(std::move(screen)),
          kind_(kind),
          unit_(std::move(unit)) {}

    const std::string& unit() const override { return unit_; }
    // Looks at this ad alone: show_ad() can still refuse when another ad is on screen.
    bool can_show() const override { return !shown_ && !destroyed_; }
    std::string response_info() const override {
        return "{adapter: stand-in, unit: " + unit_ + "}";
    }
    // Does not take the ad off the screen. If it is up, it stays in the Screen until close(),
    // whose closed event then finds the handlers already cleared.
    void destroy() override {
        if (destroyed_) return;
        destroyed_ = true;
        clear_events();
    }

    void show_ad(std::function<void()> on_reward) {
        // The queued answers hold this reference, so the ad lives until they have run even if the
        // game drops its own.
        auto self = this->shared_from_this();
        const int64_t now = host_.now_us();
        // The reasons are tested in this order, so an ad that is itself on screen reports that it
        // has already been shown, not that another ad is in the way.
        if (destroyed_ || shown_ || screen_->ad) {
            std::string why = destroyed_ ? "The ad has been destroyed."
                              : shown_   ? "The ad has already been shown."
                                         : "Another full-screen ad is on screen.";
            host_.trace("sdk show-failed", std::string(kind_) + " " + unit_ + " " + why);
            // A refusal leaves shown_ alone: an ad turned away because another was up can be shown
            // after that one closes.
            answers_.schedule(now, [self, why] { self->events.failed_to_show.fire(AdError{why}); });
            return;
        }
        // Set now rather than when the answer runs, so a second show before the opened event is
        // refused.
        shown_ = true;
        host_.trace("sdk show", std::string(kind_) + " " + unit_);
        screen_->ad = self;
        screen_->kind = kind_;
        screen_->on_reward = std::move(on_reward);
        StandInHost* host = &host_;
        // Tracing and pausing are main-thread work and are posted; the two events fire on the
        // answer thread. Handlers may therefore run before the game has been paused. The pause is
        // undone by the app_pause(false) that close() posts.
        answers_.schedule(now, [self, host] {
            host->post([self, host] {
                host->trace("sdk opened", std::string(self->kind_) + " " + self->unit_);
                host->app_pause(true);
            });
            self->events.impression.fire();
            self->events.opened.fire();
        });
    }

  private:
    void clear_events() {
        auto& e = this->events;
        e.paid.clear(), e.impression.clear(), e.clicked.clear(), e.opened.clear(), e.closed.clear(),
            e.failed_to_show.clear();
    }
    // Plain references: the host and the answer thread must outlive any use of the ad. The screen
    // is shared instead, so it stays valid for as long as an ad holds it.
    StandInHost& host_;
    AnswerThread& answers_;
    std::shared_ptr<AdsSdkStandIn::Screen> screen_;
    // Kept as a bare pointer, which holds because the load functions pass string literals.
    const char* kind_;
    std::string unit_;
    bool shown_ = false, destroyed_ = false;  // main thread
};

class StandInInterstitial final : public StandInAd<InterstitialAd> {
  public:
    using StandInAd::StandInAd;
    // The empty function means reward() finds nothing to grant and returns false.
    void show() override { show_ad({}); }
};
class StandInRewarded final : public StandInAd<RewardedAd> {
  public:
    using StandInAd::StandInAd;
    void show(std::function<void()> on_reward) override { show_ad(std::move(on_reward)); }
};
class StandInRewardedInterstitial final : public StandInAd<RewardedInterstitialAd> {
  public:
    using StandInAd::StandInAd;
    void show(std::function<void()> on_reward) override { show_ad(std::move(on_reward)); }
};
class StandInAppOpen final : public StandInAd<AppOpenAd> {
  public:
    using StandInAd::StandInAd;
    void show() override { show_ad({}); }
};

}  // namespace

// ---- banner views ------------------------------------------------------------------------

class AdsSdkStandIn::Banner final : public BannerView, public std::enable_shared_from_this<Banner> {
  public:
    Banner(AdsSdkStandIn& sdk, std::string unit, AdSize size, AdPosition pos)
        : sdk_(sdk), unit_(std::move(unit)), size_(size), pos_(pos) {}
    const std::string& unit() const override { return unit_; }

    void load(const AdRequest&) override {
        if (destroyed_) return;
        StandInHost& host = sdk_.host_;
        host.trace("sdk banner load", unit_);
        // Refers into the world's rules, which the script may change before the answer is due, so
        // the outcome is copied into the answer below and settled at request time.
        const AdsWorld::Fill& fill = sdk_.fill_for("banner", unit_);
        auto self = shared_from_this();
        StandInHost* h = &host;
        sdk_.answers_.schedule(host.now_us() + fill.delay_us, [self, h, ok = fill.ok] {
            // loaded_ and destroyed_ belong to the main thread, so they are touched in a posted
            // step. The banner may have been destroyed since the request, hence the second check.
            h->post([self, h, ok] {
                if (self->destroyed_) return;
                // A failed load leaves loaded_ as it was, so a banner that loaded earlier still
                // counts as loaded.
                if (ok) self->loaded_ = true;
                h->trace(ok ? "sdk loaded" : "sdk failed",
                         "banner " + self->unit_ + (ok ? "" : std::string(" ") + kNoFill));
            });
            // Fired without looking at destroyed_, which is main-thread state; destroy() clears
            // the handlers instead. A handler can run before loaded_ has been set.
            if (ok)
                self->loaded.fire();
            else
                self->load_failed.fire(AdError{kNoFill});
        });
    }
    void show() override {
        if (destroyed_) return;
        visible_ = true;
        sdk_.host_.trace("sdk banner show", unit_);
    }
    void hide() override {
        if (destroyed_) return;
        visible_ = false;
        sdk_.host_.trace("sdk banner hide", unit_);
    }
    void set_position(AdPosition pos) override {
        if (destroyed_) return;
        pos_ = pos;
        sdk_.host_.trace("sdk banner position", unit_ + " " + position_name(pos));
    }
    // The list in the SDK keeps its weak entry until the next create_banner(), so readers of that
    // list test destroyed_ themselves.
    void destroy() override {
        if (destroyed_) return;
        destroyed_ = true;
        visible_ = false;
        loaded.clear(), load_failed.clear(), opened.clear(), closed.clear();
        sdk_.host_.trace("sdk banner destroy", unit_);
    }

    // Main thread.
    AdsSdkStandIn& sdk_;
    std::string unit_;
    AdSize size_;
    AdPosition pos_;
    // A banner is visible from creation, before anything has loaded, and is then listed with
    // loaded false.
    bool visible_ = true, loaded_ = false, destroyed_ = false;
};

// ---- the ads SDK ---------------------------------------------------------------------------

AdsSdkStandIn::AdsSdkStandIn(StandInHost& host, std::string adapter_name)
    : host_(host), screen_(std::make_shared<Screen>()) {
    world_.adapters = {{std::move(adapter_name), {AdapterState::Ready, "Ready"}}};
}

AdsSdkStandIn::~AdsSdkStandIn() {
    // The ad on screen holds the screen: break the circle.
    screen_->ad.reset();
    // The callback may hold objects of the game, which should not live on with a Screen that an ad
    // still shares.
    screen_->on_reward = nullptr;
}

// The unit's rule comes first, then the kind's, then the default of a fill after 500000 us. With
// "banner" set to fail and unit "a" set to succeed, banner "a" loads and banner "b" fails. The
// result refers into world_, so read it before the world changes.
const AdsWorld::Fill& AdsSdkStandIn::fill_for(std::string_view kind, std::string_view unit) const {
    static const AdsWorld::Fill kDefault;
    if (auto it = world_.fill.find(unit); it != world_.fill.end()) return it->second;
    if (auto it = world_.fill.find(kind); it != world_.fill.end()) return it->second;
    return kDefault;
}

void AdsSdkStandIn::initialize(std::function<void(AdapterStatusMap)> on_complete) {
    host_.trace("sdk init", "");
    StandInHost* h = &host_;
    // The adapter map is copied here, so later changes to the world show up at the next
    // initialisation, not in this answer.
    answers_.schedule(host_.now_us() + kDefaultAnswerUs,
                      [h, map = world_.adapters, cb = std::move(on_complete)] {
                          h->post([h] { h->trace("sdk initialised", ""); });
                          if (cb) cb(map);
                      });
}

// Ad is the interface the game sees and Impl the class made for it. The outcome is fixed at the
// request: the ad is built at once and waits inside the answer, and a null ad stands for no fill.
// A request at 2000000 us with the default delay is due at 2500000 us.
template <class Ad, class Impl>
void AdsSdkStandIn::load(const char* kind, const std::string& unit, std::string extra,
                         LoadCallback<Ad> cb) {
    host_.trace("sdk load", std::string(kind) + " " + unit + extra);
    const AdsWorld::Fill& fill = fill_for(kind, unit);
    std::shared_ptr<Ad> ad;
    if (fill.ok) ad = std::make_shared<Impl>(host_, answers_, screen_, kind, unit);
    StandInHost* h = &host_;
    answers_.schedule(host_.now_us() + fill.delay_us, [h, kind, unit, ad, cb = std::move(cb)] {
        h->post([h, kind, unit, ok = ad != nullptr] {
            h->trace(ok ? "sdk loaded" : "sdk failed",
                     std::string(kind) + " " + unit + (ok ? "" : std::string(" ") + kNoFill));
        });
        // Checked after the trace is posted, so a load without a callback still shows in the log.
        if (!cb) return;
        if (ad)
            cb(ad, nullptr);
        else
            cb(nullptr, std::make_unique<AdError>(AdError{kNoFill}));
    });
}

void AdsSdkStandIn::load_interstitial(const std::string& unit, const AdRequest&,
                                      LoadCallback<InterstitialAd> cb) {
    load<InterstitialAd, StandInInterstitial>("interstitial", unit, "", std::move(cb));
}
void AdsSdkStandIn::load_rewarded(const std::string& unit, const AdRequest&,
                                  LoadCallback<RewardedAd> cb) {
    load<RewardedAd, StandInRewarded>("rewarded", unit, "", std::move(cb));
}
void AdsSdkStandIn::load_rewarded_interstitial(const std::string& unit, const AdRequest&,
                                               LoadCallback<RewardedInterstitialAd> cb) {
    load<RewardedInterstitialAd, StandInRewardedInterstitial>("rewarded-interstitial", unit, "",
                                                              std::move(cb));
}
void AdsSdkStandIn::load_app_open(const std::string& unit, ScreenOrientation orientation,
                                  const AdRequest&, LoadCallback<AppOpenAd> cb) {
    // The orientation only reaches the trace. Its leading space is needed because load() appends
    // the text straight after the unit.
    load<AppOpenAd, StandInAppOpen>(
        "app-open", unit, std::string(" ") + orientation_name(orientation), std::move(cb));
}

std::shared_ptr<BannerView> AdsSdkStandIn::create_banner(const std::string& unit, AdSize size,
                                                         AdPosition pos) {
    host_.trace("sdk banner create", unit + " " + std::to_string(size.width) + "x" +
                                         std::to_string(size.height) + " " + position_name(pos));
    auto b = std::make_shared<Banner>(*this, unit, size, pos);
    // Dead entries are dropped here and nowhere else, so the list grows only with banners still in
    // use.
    std::erase_if(banners_, [](auto& w) { return w.expired() || w.lock()->destroyed_; });
    // Held weakly: the caller owns the banner, and one that is let go without destroy() drops out
    // of visible_banners() once no queued answer holds it.
    banners_.push_back(b);
    return b;
}

bool AdsSdkStandIn::close() {
    if (!screen_->ad) return false;
    // The screen is emptied before the answer is queued, so another ad can be shown at once, even
    // from the closed handler. It also breaks the cycle between the ad and the Screen.
    std::shared_ptr<FullScreenAd> ad = std::exchange(screen_->ad, nullptr);
    std::string kind = std::exchange(screen_->kind, {});
    screen_->on_reward = nullptr;
    host_.trace("sdk close", kind + " " + ad->unit());
    StandInHost* h = &host_;
    answers_.schedule(host_.now_us(), [h, ad, kind] {
        h->post([h, ad, kind] { h->trace("sdk closed", kind + " " + ad->unit()); });
        ad->events.closed.fire();
        // Posted after the closed event has been fired, so the return to the foreground is queued
        // behind it.
        h->post([h] { h->app_pause(false); });
    });
    return true;
}

bool AdsSdkStandIn::reward() {
    if (!screen_->ad || !screen_->on_reward) return false;
    host_.trace("sdk reward", screen_->kind + " " + screen_->ad->unit());
    // The answer takes a copy, so a reward already queued is still granted if the ad closes first.
    // The original stays in place, and another call while the ad is up grants again.
    answers_.schedule(host_.now_us(), [cb = screen_->on_reward] { cb(); });
    return true;
}

bool AdsSdkStandIn::paid() {
    if (!screen_->ad) return false;
    host_.trace("sdk paid", screen_->kind + " " + screen_->ad->unit());
    answers_.schedule(host_.now_us(), [ad = screen_->ad] {
        ad->events.paid.fire(AdValue{1000, "XXX"});
    });
    return true;
}

namespace {

// Searches from the back because several banners may share a unit and the latest one should
// answer. Hidden banners match too.
template <class B>
std::shared_ptr<B> newest(std::vector<std::weak_ptr<B>>& banners, std::string_view unit) {
    for (auto it = banners.rbegin(); it != banners.rend(); ++it)
        if (auto b = it->lock(); b && !b->destroyed_ && b->unit_ == unit) return b;
    return nullptr;
}

}  // namespace

bool AdsSdkStandIn::banner_open(std::string_view unit) {
    auto b = newest(banners_, unit);
    if (!b) return false;
    host_.trace("sdk banner opened", std::string(unit));
    // Only the event is fired; the banner's own state and the game's pause state do not change.
    answers_.schedule(host_.now_us(), [b] { b->opened.fire(); });
    return true;
}

bool AdsSdkStandIn::banner_close(std::string_view unit) {
    auto b = newest(banners_, unit);
    if (!b) return false;
    host_.trace("sdk banner closed", std::string(unit));
    answers_.schedule(host_.now_us(), [b] { b->closed.fire(); });
    return true;
}

std::vector<BannerInfo> AdsSdkStandIn::visible_banners() const {
    std::vector<BannerInfo> out;
    for (auto& w : banners_)
        if (auto b = w.lock(); b && b->visible_ && !b->destroyed_)
            out.push_back({b->unit_, b->size_, b->pos_, b->loaded_});
    return out;
}

std::optional<FullScreenInfo> AdsSdkStandIn::on_screen() const {
    // The ad counts as on screen from the moment show_ad() accepts it, before its opened event,
    // until close() is called.
    if (!screen_->ad) return std::nullopt;
    return FullScreenInfo{screen_->kind, screen_->ad->unit()};
}

// ---- the consent SDK -----------------------------------------------------------------------

class ConsentSdkStandIn::Form final : public ConsentForm {
  public:
    explicit Form(ConsentSdkStandIn& sdk) : sdk_(sdk) {}
    void show(ConsentCallback on_closed) override {
        StandInHost& host = sdk_.host_;
        host.trace("sdk consent show", "");
        // fail_show is spent by this refusal even when a form already on screen was the cause.
        // That form keeps its own callback and stays up.
        if (sdk_.world_.fail_show || sdk_.on_screen_) {
            sdk_.world_.fail_show = false;
            std::string why = sdk_.on_screen_ ? "A consent form is already on screen."
                                              : "The consent form could not be shown.";
            sdk_.answers_.schedule(host.now_us(), [cb = std::move(on_closed), why] {
                if (cb) cb(std::make_unique<ConsentError>(ConsentError{why}));
            });
            return;
        }
        // A non-empty on_screen_ is what marks a form as up, so a missing callback is replaced by
        // one that does nothing; left empty, the form could not be seen or closed. No answer is
        // queued here: finish_form() queues it.
        sdk_.on_screen_ = on_closed ? std::move(on_closed) : [](std::unique_ptr<ConsentError>) {};
    }

  private:
    ConsentSdkStandIn& sdk_;
};

ConsentSdkStandIn::ConsentSdkStandIn(StandInHost& host) : host_(host) {}
ConsentSdkStandIn::~ConsentSdkStandIn() = default;

void ConsentSdkStandIn::update(const ConsentRequestParameters& params, ConsentCallback on_done) {
    host_.trace("sdk consent update", "");
    // Recorded even when the update is about to fail.
    last_request_ = params;
    // Read and reset in one step, so the flag fails exactly one update. An update does not alter
    // the consent status, which comes from the world.
    bool fail = std::exchange(world_.fail_update, false);
    StandInHost* h = &host_;
    answers_.schedule(host_.now_us() + kDefaultAnswerUs, [h, fail, cb = std::move(on_done)] {
        h->post([h, fail] {
            h->trace(fail ? "sdk consent update-failed" : "sdk consent updated", "");
        });
        if (!cb) return;
        cb(fail ? std::make_unique<ConsentError>(
                      ConsentError{"Consent information could not be updated."})
                : nullptr);
    });
}

void ConsentSdkStandIn::load_form(
    std::function<void(std::shared_ptr<ConsentForm>, std::unique_ptr<ConsentError>)> cb) {
    host_.trace("sdk consent load", "");
    // The exchange stands on the left so that the flag is spent even when no form is available;
    // the other way round, short-circuiting would leave it set for a later load.
    bool fail = std::exchange(world_.fail_load, false) || !world_.form_available;
    std::shared_ptr<ConsentForm> form;
    if (!fail) form = std::make_shared<Form>(*this);
    StandInHost* h = &host_;
    answers_.schedule(host_.now_us() + kDefaultAnswerUs, [h, form, cb = std::move(cb)] {
        h->post([h, ok = form != nullptr] {
            h->trace(ok ? "sdk consent loaded" : "sdk consent load-failed", "");
        });
        if (!cb) return;
        if (form)
            cb(form, nullptr);
        else
            cb(nullptr, std::make_unique<ConsentError>(
                            ConsentError{"The consent form could not be loaded."}));
    });
}

bool ConsentSdkStandIn::finish_form(bool consent) {
    if (!on_screen_) return false;
    // Set before the callback is queued, so a callback that asks for the status sees Obtained.
    // Closing without consent leaves the status as it was.
    if (consent) world_.status = ConsentStatus::Obtained;
    host_.trace(consent ? "sdk consent accept" : "sdk consent close", "");
    // Taking the callback out ends the form at once: form_on_screen() is false from here and a
    // second close returns false. It is called untested because show() never stores an empty one.
    answers_.schedule(host_.now_us(), [cb = std::exchange(on_screen_, nullptr)] { cb(nullptr); });
    return true;
}

bool ConsentSdkStandIn::close() {
    return finish_form(false);
}
bool ConsentSdkStandIn::accept() {
    return finish_form(true);
}

}  // namespace slog::ads
