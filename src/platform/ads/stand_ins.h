#pragma once
// Stand-ins for the ads SDK and its consent component. They answer as the real ones do: from a
// thread of their own, after a delay of unscaled game time. What they answer (adapters, fill,
// consent status) is set by the runner's `sdk` and `consent` commands; what they do is traced
// as `sdk ...` lines. Full-screen ads send the game to the background while they are on screen.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/ads_sdk.h"
#include "platform/ads/answer_thread.h"
#include "platform/ads/consent_sdk.h"

namespace slog::ads {

// What the stand-ins need from the game's runtime.
struct StandInHost {
    virtual ~StandInHost() = default;
    virtual void post(std::function<void()> f) = 0;  // any thread: runs on the main thread
    virtual int64_t now_us() const = 0;              // unscaled game time; main thread
    virtual void trace(std::string_view event, std::string_view args) = 0;  // main thread
    virtual void app_pause(bool paused) = 0;                                // main thread
};

constexpr int64_t kDefaultAnswerUs = 500000;

// The ad network as the script sets it up. It is the world outside the game, so a relaunch
// keeps it.
struct AdsWorld {
    struct Fill {
        bool ok = true;
        int64_t delay_us = kDefaultAnswerUs;
    };
    AdapterStatusMap adapters;  // of the next initialisation
    // By kind ("interstitial", "banner", ...) or by ad unit id; a unit's rule wins.
    std::map<std::string, Fill, std::less<>> fill;
};

struct ConsentWorld {
    ConsentStatus status = ConsentStatus::NotRequired;
    bool form_available = false;
    bool fail_update = false, fail_load = false, fail_show = false;  // the next such call
};

// A banner as the window draws it.
struct BannerInfo {
    std::string unit;
    AdSize size;
    AdPosition position;
    bool loaded;
};

// The full-screen ad on screen.
struct FullScreenInfo {
    std::string kind;  // "interstitial", "rewarded", "rewarded-interstitial", "app-open"
    std::string unit;
};

class AdsSdkStandIn final : public AdsSdk {
  public:
    // `adapter_name`: the name of the one ready adapter reported by default.
    AdsSdkStandIn(StandInHost& host, std::string adapter_name);
    ~AdsSdkStandIn() override;

    void initialize(std::function<void(AdapterStatusMap)> on_complete) override;
    void load_interstitial(const std::string& unit, const AdRequest& request,
                           LoadCallback<InterstitialAd> cb) override;
    void load_rewarded(const std::string& unit, const AdRequest& request,
                       LoadCallback<RewardedAd> cb) override;
    void load_rewarded_interstitial(const std::string& unit, const AdRequest& request,
                                    LoadCallback<RewardedInterstitialAd> cb) override;
    void load_app_open(const std::string& unit, ScreenOrientation orientation,
                       const AdRequest& request, LoadCallback<AppOpenAd> cb) override;
    std::shared_ptr<BannerView> create_banner(const std::string& unit, AdSize size,
                                              AdPosition pos) override;

    // ---- the script's side (main thread). Each returns false when there is nothing to act
    // on (no full-screen ad on screen, no banner of that unit).
    AdsWorld& world() { return world_; }
    void set_world(AdsWorld w) { world_ = std::move(w); }
    bool close();   // the full-screen ad on screen closes; the game returns to the foreground
    bool reward();  // the rewarded ad on screen grants its reward
    bool paid();    // the full-screen ad on screen reports revenue
    bool banner_open(std::string_view unit);
    bool banner_close(std::string_view unit);

    // ---- what the window draws (main thread)
    std::vector<BannerInfo> visible_banners() const;
    std::optional<FullScreenInfo> on_screen() const;

    // ---- the main thread's frame
    void release(int64_t now_us) { answers_.release(now_us); }
    std::optional<int64_t> next_due() const { return answers_.next_due(); }

    // Internals shared with the handles.
    struct Screen;
    class Banner;

  private:
    template <class Ad, class Impl>
    void load(const char* kind, const std::string& unit, std::string extra, LoadCallback<Ad> cb);
    const AdsWorld::Fill& fill_for(std::string_view kind, std::string_view unit) const;

    StandInHost& host_;
    std::shared_ptr<Screen> screen_;
    AdsWorld world_;
    std::vector<std::weak_ptr<Banner>> banners_;
    AnswerThread answers_;  // last: stopped before the rest goes
};

class ConsentSdkStandIn final : public ConsentSdk {
  public:
    explicit ConsentSdkStandIn(StandInHost& host);
    ~ConsentSdkStandIn() override;

    void update(const ConsentRequestParameters& params, ConsentCallback on_done) override;
    bool is_form_available() const override { return world_.form_available; }
    void load_form(std::function<void(std::shared_ptr<ConsentForm>, std::unique_ptr<ConsentError>)>
                       cb) override;
    ConsentStatus status() const override { return world_.status; }

    ConsentWorld& world() { return world_; }
    void set_world(ConsentWorld w) { world_ = std::move(w); }
    // The form on screen closes without consent / with it (the status becomes obtained).
    bool close();
    bool accept();
    bool form_on_screen() const { return static_cast<bool>(on_screen_); }
    // What the last update sent, for tests.
    const std::optional<ConsentRequestParameters>& last_request() const { return last_request_; }

    void release(int64_t now_us) { answers_.release(now_us); }
    std::optional<int64_t> next_due() const { return answers_.next_due(); }

  private:
    class Form;
    bool finish_form(bool consent);

    StandInHost& host_;
    ConsentWorld world_;
    ConsentCallback on_screen_;
    std::optional<ConsentRequestParameters> last_request_;
    AnswerThread answers_;
};

}  // namespace slog::ads
