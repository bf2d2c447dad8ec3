#pragma once
// One run of the game: clock, scheduler, scenes, store, device services and every
// process-wide value. A test builds a fresh one; a relaunch throws the old one away.
#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/class_desc.h"
#include "platform/engine/main_queue.h"
#include "platform/engine/pool.h"
#include "platform/engine/scene.h"
#include "platform/engine/wake_queue.h"
#include "platform/physics/physics.h"
#include "platform/store/store.h"

namespace slog {

namespace ads {
class AdsSdk;
class ConsentSdk;
class AdsSdkStandIn;
class ConsentSdkStandIn;
}  // namespace ads

class Runtime;
class LoadCache;
class AudioSource;

constexpr int64_t kPhysicsStepUs = 20000;

// Where trace lines go (file, stdout, the runner's memory).
struct TraceSink {
    virtual ~TraceSink() = default;
    virtual void line(std::string_view text) = 0;
};

// What the host (headless runner or desktop window) does for the engine.
struct Host {
    virtual ~Host() = default;
    virtual void open_link(const std::string& url) {}
    virtual void quit() {}
    virtual void audio_play(const AudioSource& src) {}
    virtual void audio_stop(const AudioSource& src) {}
    virtual void audio_volume(float v) {}
    virtual void target_frame_rate(int fps) {}
    virtual void screen_sleep(int timeout) {}
    // Text the player shared, for hosts that offer a clipboard.
    virtual void set_clipboard(const std::string& text) {}
    // The share sheet's subject and text; hosts without a sheet of their own copy the text.
    virtual void share(const std::string& subject, const std::string& text) { set_clipboard(text); }
};

// Player input, written by the host before each frame.
struct Input {
    bool pointer_held = false;
    bool pointer_down = false;  // pressed this frame
    bool pointer_up = false;    // released this frame
    float mouse_x = 0;          // the "Mouse X" axis of this frame
    float throttle = 0, steer = 0;
    bool brake = false;
    float axis(std::string_view name) const { return name == "Mouse X" ? mouse_x : 0.0f; }
};

struct Settings {
    std::string package_id = "org.example.slogmire";
    std::string store_scheme = "market";
    std::unordered_map<std::string, std::string> links;
    // Ad unit records ("production.Intersitial"), ad flags and consent debug settings.
    std::unordered_map<std::string, std::string> ads;
    std::string link(std::string_view key) const;
    std::string ad(std::string_view key) const;
    // Whether the device opens `url`: http, https or the store's scheme, with no blank or
    // control character in it (it is never handed to a shell, but nothing odd gets that far).
    bool opens(std::string_view url) const;
};

// Device services the game reaches through the engine.
class Device {
  public:
    explicit Device(Runtime& rt) : rt_(rt) {}
    void set_target_frame_rate(int fps);  // 0 = the platform's default
    int target_frame_rate() const { return fps_; }
    void set_sleep_timeout(int t);
    int sleep_timeout() const { return sleep_; }
    bool network_reachable() const { return network_; }
    void set_network(bool on) { network_ = on; }
    const std::string& package_id() const;
    // Opens http, https or the store's scheme; anything else is refused with an error log.
    bool open_link(const std::string& url);
    void quit();
    bool quit_requested() const { return quit_; }
    // Ends this run and starts the game again at build index 0, as a player closing and
    // opening it would; the host does it after the current frame or command.
    void relaunch();
    bool relaunch_requested() const { return relaunch_; }

  private:
    Runtime& rt_;
    int fps_ = 0, sleep_ = 0;
    bool network_ = true, quit_ = false, relaunch_ = false;
};

// The persistent store as game code sees it: writes are traced once durable, failures logged.
class Prefs {
  public:
    explicit Prefs(Runtime& rt) : rt_(rt) {}
    int get_int(std::string_view key, int fallback = 0) const;
    bool has_key(std::string_view key) const;
    bool set_int(std::string_view key, int value);
    bool set_group(std::span<const std::pair<std::string, int>> sets);
    // Removes every key but `keep` at once (traced as `store-cleared KEEP...` once durable).
    bool keep_only(std::span<const std::string_view> keep);

  private:
    Runtime& rt_;
};

struct SeqState {
    Seq::handle h;
    Behaviour* owner;
    std::string name;
    uint64_t id;
    bool running = false, cancelled = false;
};

class Runtime {
  public:
    struct Config {
        const ClassRegistry* classes = nullptr;
        Store* store = nullptr;
        std::filesystem::path scenes_dir;      // scene files and the build order
        std::vector<std::string> build_order;  // empty: read from scenes_dir
        Settings settings;
        TraceSink* trace = nullptr;
        Host* host = nullptr;
        int64_t physics_step_us = kPhysicsStepUs;
        int64_t start_us = 0;  // the launch's unscaled clock; a relaunch goes on counting
        // Parsed scene files and built terrain shared with other runtimes; none: built afresh.
        LoadCache* load_cache = nullptr;
    };
    explicit Runtime(Config cfg);
    ~Runtime();
    Runtime(const Runtime&) = delete;

    // ---- clock
    int64_t now_us() const { return now_us_; }  // unscaled, since the first launch
    int64_t scaled_us() const { return scaled_us_; }
    double time() const { return scaled_us_ * 1e-6; }
    float delta_time() const { return dt_scaled_s_; }
    float unscaled_delta_time() const { return dt_us_ * 1e-6f; }
    float fixed_delta_time() const { return cfg_.physics_step_us * 1e-6f; }
    float time_scale() const { return time_scale_; }
    void set_time_scale(float s);
    int64_t frame_count() const { return frames_; }
    // One frame of `dt_us` unscaled microseconds, in the fixed frame order.
    void step(int64_t dt_us);
    // The next frame's length: `max_us`, or less to land exactly on the next due wake-up.
    int64_t next_frame_us(int64_t max_us) const;
    // Headless clock: frames of 1/60 s (landing on wake-ups) for `seconds` of unscaled time.
    void run_for(double seconds);
    bool run_until(const std::function<bool()>& cond, double limit_seconds);

    // ---- scenes
    const std::vector<std::string>& build_order() const { return build_order_; }
    int build_index(std::string_view name) const;  // -1 when not in the build order
    // Loads after the current frame (at once when no frame runs yet: the launch).
    void load_scene(std::string_view name);
    void load_scene(int build_index);
    bool load_pending() const { return pending_load_.has_value(); }
    // Loads whose scene file could not be built (the old scene stayed), and the last one's
    // scene name and error.
    int failed_loads() const { return failed_loads_; }
    const std::string& last_failed_load() const { return last_failed_load_; }
    Scene* active_scene() const { return active_.get(); }
    int active_scene_index() const { return active_ ? active_->build_index() : -1; }
    Scene& survivors() { return *survivors_; }
    void dont_destroy_on_load(Object& o);
    // Builds a scene from a registry-described file; used by the loader and tests.
    std::unique_ptr<Scene> make_scene(std::string name, int build_index);
    // Makes `scene` the active scene at once: creation callbacks, then scene start.
    void activate_scene(std::unique_ptr<Scene> scene);
    Object* find(std::string_view path) const;        // in the active scene
    Object* find_tagged(std::string_view tag) const;  // first active, active scene
    // The live component of a class: active scene first, then the survivors.
    Component* find_component(std::string_view class_name) const;
    template <class T>
    T* find_object_of_type() const {
        T* found = nullptr;
        for_each_live([&](Object& o) {
            if (!found && o.active())
                if (auto* t = o.get<T>()) found = t;
        });
        return found;
    }
    void for_each_live(const std::function<void(Object&)>& f) const;
    // Copies a template (or any object) into the active scene, remapping references inside it.
    Object& instantiate(Object& original, Object* parent = nullptr);
    void destroy(Object& o);
    // Brings new objects to life (creation callbacks for the active ones).
    void make_live(Object& root);

    // ---- classes
    const ClassRegistry& classes() const { return *cfg_.classes; }
    Component& add_component(Object& o, std::string_view class_name);

    // ---- sequences and delayed calls
    void start_sequence(Behaviour& owner, Seq seq, std::string_view name);
    void stop_sequences(Behaviour& owner);
    void invoke(Behaviour& owner, std::string_view op, double seconds);
    void cancel_invoke(Behaviour& owner, std::string_view op);
    std::size_t running_sequences() const { return seqs_.size(); }
    void schedule_wake(SeqState& s, double seconds);
    void schedule_end_of_frame(SeqState& s);

    // Queues work from another thread; the main thread runs it in arrival order next frame.
    void post(std::function<void()> f);
    // Lets the SDK stand-ins deliver what is due now, then runs everything queued. Each frame
    // does this after a pending scene load; the runner also does it after an `sdk` command.
    void run_posted();

    // ---- the ads SDK and its consent component (stand-ins answering from their own threads)
    ads::AdsSdk& ads_sdk();
    ads::ConsentSdk& consent_sdk();
    ads::AdsSdkStandIn& ads_stand_in() { return *ads_sdk_; }
    ads::ConsentSdkStandIn& consent_stand_in() { return *consent_sdk_; }

    // ---- errors, logs, trace
    // Runs `f`, turning a scene error or any exception into an `error` line.
    template <class F>
    void guard(F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            log_error(e.what());
        }
    }
    void log(std::string_view text);
    void log_error(std::string_view text);
    bool tracing() const { return cfg_.trace != nullptr; }
    void trace(std::string_view event, std::string_view args);

    // ---- services
    Prefs& prefs() { return prefs_; }
    Store& store() { return *cfg_.store; }
    Device& device() { return device_; }
    Input& input() { return input_; }
    Host& host() { return *host_; }
    const Settings& settings() const { return cfg_.settings; }
    LoadCache* load_cache() const { return cfg_.load_cache; }
    Physics& physics() { return physics_; }
    float volume() const { return volume_; }
    void set_volume(float v);
    void app_pause(bool paused);
    bool app_paused() const { return app_paused_; }

    // Process-wide values of one type (carried selections, singletons); reset by a relaunch.
    template <class T>
    T& global() {
        auto& slot = globals_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *std::static_pointer_cast<T>(slot);
    }

    // Where the runtime's objects and components are made (see pool.h).
    Pool& pool() { return *pool_; }
    const std::shared_ptr<Pool>& shared_pool() const { return pool_; }

  private:
    friend class Behaviour;
    friend class Object;
    struct Invoke {
        Behaviour* owner;
        std::shared_ptr<const Life> life;
        std::string op;
    };
    void apply_load();
    void unload(Scene& s);
    void resume(uint64_t id);
    void run_due();
    void object_activated(Object& o);
    void object_deactivated(Object& o);
    void purge();
    void kill(Object& o, bool traced);
    void start_pending();

    // Behaviours of live objects whose class has one hook, in attach order, each with whether
    // the frame calls it now (started, enabled, on an active object); kept up to date as those
    // change, so a frame tests one flag per entry. Detached entries are holes until the frame's
    // end.
    struct HookList {
        struct Slot {
            Behaviour* b;
            // The hook's call for this behaviour (see ClassDesc::hook_call).
            void (*call)(Behaviour&) = nullptr;
            // What that pointer held after the behaviour's last call in a long list: the next
            // frame fetches it early from here, without waiting on the behaviour's own line. A
            // stale one only costs a useless fetch.
            const void* target = nullptr;
            // Bytes from the behaviour to the pointer of its first reference field; 0 for none.
            uint16_t ahead = 0;
            bool on = false;
        };
        std::vector<Slot> slots;
        bool holes = false;
    };
    void attach(Behaviour& b);
    void detach(Behaviour& b);
    void refresh(Behaviour& b);  // after its started, enabled or active state changed
    void refresh(Object& o);
    void run_hook(BehaviourHook hook);
    void run_hook_from(BehaviourHook hook, std::size_t& i);

    // First, so that it goes last: every object and component of the runtime lives in it.
    std::shared_ptr<Pool> pool_ = std::make_shared<Pool>();
    Config cfg_;
    Host default_host_;
    Host* host_;
    std::vector<std::string> build_order_;
    std::unique_ptr<Scene> active_, survivors_;
    std::optional<int> pending_load_;
    int failed_loads_ = 0;
    std::string last_failed_load_;
    std::vector<std::unique_ptr<Scene>> dying_;
    std::vector<Object*> to_destroy_;

    int64_t now_us_ = 0, scaled_us_ = 0, dt_us_ = 0, dt_scaled_us_ = 0, physics_acc_ = 0;
    int64_t frames_ = 0;
    // dt_scaled_us_ * 1e-6f, worked out once a frame: most behaviours ask for it every frame.
    float dt_scaled_s_ = 0;
    double scaled_carry_ = 0;
    float time_scale_ = 1;
    float volume_ = 1;
    bool in_frame_ = false, app_paused_ = false;

    // Objects whose activity a set_active changed, kept between calls (see Object::set_active).
    std::vector<Object*> active_changed_;
    WakeQueue wakes_;
    uint64_t order_ = 0, next_seq_ = 1;
    std::unordered_map<uint64_t, SeqState> seqs_;
    std::vector<uint64_t> end_of_frame_;
    std::unordered_map<uint64_t, Invoke> invokes_;
    MainQueue posted_;

    HookList hooks_[kHookCount];
    // Attached behaviours that have not started, in attach order; null entries are holes.
    std::vector<Behaviour*> unstarted_;
    bool maybe_unstarted_ = false;
    int starting_ = 0;
    Physics physics_;
    Prefs prefs_;
    Device device_;
    Input input_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> globals_;
    // Last: their threads stop first when the runtime goes.
    struct SdkHost;
    std::unique_ptr<SdkHost> sdk_host_;
    std::unique_ptr<ads::AdsSdkStandIn> ads_sdk_;
    std::unique_ptr<ads::ConsentSdkStandIn> consent_sdk_;
};

// Number text for traces: the shortest decimal that reads back exactly (10, 0.5, 0.01).
std::string fmt_num(double v);
std::string fmt_num(float v);
std::string fmt_bool(bool b);

}  // namespace slog
