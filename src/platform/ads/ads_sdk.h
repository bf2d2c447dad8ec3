#pragma once
// The mobile ads SDK as the game's mediation manager uses it: initialisation with the adapter
// status map, banner views, interstitial, rewarded, rewarded interstitial and app-open ads.
// Every callback and ad event arrives on the SDK's own thread; the caller hands it on to the
// main thread itself. Calls into the SDK are made on the main thread.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace slog::ads {

// A slot for one ad event: set on the main thread, fired on the SDK's thread.
template <class... Args>
class AdEvent {
  public:
    void set(std::function<void(Args...)> f) {
        std::lock_guard lock(mutex_);
        f_ = std::move(f);
    }
    void clear() { set({}); }
    void fire(Args... args) const {
        std::function<void(Args...)> f;
        {
            std::lock_guard lock(mutex_);
            f = f_;
        }
        if (f) f(args...);
    }

  private:
    mutable std::mutex mutex_;
    std::function<void(Args...)> f_;
};

enum class AdapterState { NotReady = 0, Ready = 1 };

struct AdapterStatus {
    AdapterState state = AdapterState::NotReady;
    std::string description;
};

// Adapter class name -> status, in the map's own order.
using AdapterStatusMap = std::vector<std::pair<std::string, AdapterStatus>>;

struct AdError {
    std::string message;
};
struct AdValue {
    long long micros = 0;
    std::string currency;
};
// A default request: the game never sets options.
struct AdRequest {};

struct AdSize {
    int width = 0, height = 0;  // density-independent units
    static AdSize Banner() { return {320, 50}; }
    static AdSize MediumRectangle() { return {300, 250}; }
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
const char* position_name(AdPosition p);  // "top-left", ...

enum class ScreenOrientation { Portrait, LandscapeLeft, LandscapeRight, PortraitUpsideDown };
const char* orientation_name(ScreenOrientation o);  // "landscape-left", ...

// Full-screen events shared by the formats that have them.
struct FullScreenEvents {
    AdEvent<AdValue> paid;
    AdEvent<> impression;
    AdEvent<> clicked;
    AdEvent<> opened;
    AdEvent<> closed;
    AdEvent<AdError> failed_to_show;
};

class FullScreenAd {
  public:
    virtual ~FullScreenAd() = default;
    virtual const std::string& unit() const = 0;
    // True while the loaded ad may be shown.
    virtual bool can_show() const = 0;
    virtual std::string response_info() const = 0;
    virtual void destroy() = 0;
    FullScreenEvents events;
};

class InterstitialAd : public FullScreenAd {
  public:
    virtual void show() = 0;
};

class RewardedAd : public FullScreenAd {
  public:
    // `on_reward` runs (on the SDK's thread) when the user has earned the reward.
    virtual void show(std::function<void()> on_reward) = 0;
};

class RewardedInterstitialAd : public FullScreenAd {
  public:
    virtual void show(std::function<void()> on_reward) = 0;
};

class AppOpenAd : public FullScreenAd {
  public:
    virtual void show() = 0;
};

class BannerView {
  public:
    virtual ~BannerView() = default;
    virtual const std::string& unit() const = 0;
    virtual void load(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void set_position(AdPosition pos) = 0;
    // Releases the view; it sends no further events.
    virtual void destroy() = 0;
    AdEvent<> loaded;
    AdEvent<AdError> load_failed;
    AdEvent<> opened;  // full-screen content opened
    AdEvent<> closed;  // full-screen content closed
};

template <class Ad>
using LoadCallback = std::function<void(std::shared_ptr<Ad>, std::unique_ptr<AdError>)>;

class AdsSdk {
  public:
    virtual ~AdsSdk() = default;
    // Every call delivers one completion.
    virtual void initialize(std::function<void(AdapterStatusMap)> on_complete) = 0;
    virtual void load_interstitial(const std::string& unit, const AdRequest& request,
                                   LoadCallback<InterstitialAd> cb) = 0;
    virtual void load_rewarded(const std::string& unit, const AdRequest& request,
                               LoadCallback<RewardedAd> cb) = 0;
    virtual void load_rewarded_interstitial(const std::string& unit, const AdRequest& request,
                                            LoadCallback<RewardedInterstitialAd> cb) = 0;
    virtual void load_app_open(const std::string& unit, ScreenOrientation orientation,
                               const AdRequest& request, LoadCallback<AppOpenAd> cb) = 0;
    // A view that is not loaded yet; it is visible until hidden.
    virtual std::shared_ptr<BannerView> create_banner(const std::string& unit, AdSize size,
                                                      AdPosition pos) = 0;
};

}  // namespace slog::ads
