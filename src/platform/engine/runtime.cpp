#include "platform/engine/runtime.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/ads/stand_ins.h"
#include "platform/engine/numbers.h"
#include "platform/engine/scene_file.h"

namespace slog {

std::string fmt_num(float v) {
    if (v == 0) return "0";
    return shortest_fixed(v);
}
std::string fmt_num(double v) {
    if (v == 0) return "0";
    return shortest_fixed(v);
}
std::string fmt_bool(bool b) {
    return b ? "true" : "false";
}

std::string Settings::link(std::string_view key) const {
    auto it = links.find(std::string(key));
    return it == links.end() ? std::string() : it->second;
}
std::string Settings::ad(std::string_view key) const {
    auto it = ads.find(std::string(key));
    return it == ads.end() ? std::string() : it->second;
}
bool Settings::opens(std::string_view url) const {
    auto scheme_end = url.find(':');
    std::string scheme(scheme_end == std::string_view::npos ? "" : url.substr(0, scheme_end));
    for (auto& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (scheme != "http" && scheme != "https" && scheme != store_scheme) return false;
    for (char ch : url)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == ' ' || ch == 0x7f) return false;
    return true;
}

// ---- the SDK stand-ins' view of the runtime --------------------------------------------

struct Runtime::SdkHost final : ads::StandInHost {
    explicit SdkHost(Runtime& rt) : rt(rt) {}
    void post(std::function<void()> f) override { rt.post(std::move(f)); }
    int64_t now_us() const override { return rt.now_us(); }
    void trace(std::string_view event, std::string_view args) override {
        if (rt.tracing()) rt.trace(event, args);
    }
    void app_pause(bool paused) override { rt.app_pause(paused); }
    Runtime& rt;
};

ads::AdsSdk& Runtime::ads_sdk() {
    return *ads_sdk_;
}
ads::ConsentSdk& Runtime::consent_sdk() {
    return *consent_sdk_;
}

// ---- Runtime ---------------------------------------------------------------------------

Pool& pool_of(Runtime& rt) {
    return rt.pool();
}

Runtime::Runtime(Config cfg) : cfg_(std::move(cfg)), prefs_(*this), device_(*this) {
    host_ = cfg_.host ? cfg_.host : &default_host_;
    now_us_ = cfg_.start_us;
    build_order_ = cfg_.build_order.empty() && !cfg_.scenes_dir.empty()
                       ? read_build_order(cfg_.scenes_dir)
                       : cfg_.build_order;
    survivors_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1);
    sdk_host_ = std::make_unique<SdkHost>(*this);
    std::string marker = cfg_.settings.ad("PrimaryAdapterMarker");
    ads_sdk_ = std::make_unique<ads::AdsSdkStandIn>(
        *sdk_host_, "org.example.ads." + (marker.empty() ? std::string("SlogAdsKit") : marker));
    consent_sdk_ = std::make_unique<ads::ConsentSdkStandIn>(*sdk_host_);
}

Runtime::~Runtime() {
    // The SDK threads first: nothing may be queued once the rest starts to go.
    ads_sdk_.reset();
    consent_sdk_.reset();
    // Sequence frames first: they may hold references into the scenes.
    for (auto& [id, s] : seqs_) s.h.destroy();
    seqs_.clear();
    end_of_frame_.clear();
}

void Runtime::set_time_scale(float s) {
    time_scale_ = std::max(0.0f, s);
    if (tracing()) trace("timescale", fmt_num(time_scale_));
}

void Runtime::set_volume(float v) {
    volume_ = v;
    host_->audio_volume(v);
    if (tracing()) trace("volume", fmt_num(v));
}

void Runtime::trace(std::string_view event, std::string_view args) {
    if (!cfg_.trace) return;
    char t[32];
    std::snprintf(t, sizeof t, "%lld.%03lld ", static_cast<long long>(now_us_ / 1000000),
                  static_cast<long long>((now_us_ / 1000) % 1000));
    std::string line = t;
    line += event;
    if (!args.empty()) {
        line += ' ';
        line += args;
    }
    cfg_.trace->line(line);
}

void Runtime::log(std::string_view text) {
    trace("log", text);
}
void Runtime::log_error(std::string_view text) {
    if (cfg_.trace)
        trace("error", text);
    else
        std::fprintf(stderr, "error: %.*s\n", static_cast<int>(text.size()), text.data());
}

void Runtime::post(std::function<void()> f) {
    posted_.post(std::move(f));
}

void Runtime::run_posted() {
    ads_sdk_->release(now_us_);
    consent_sdk_->release(now_us_);
    posted_.drain([this](std::function<void()>& f) { guard(f); });
}

void Runtime::app_pause(bool paused) {
    app_paused_ = paused;
    auto& list = hooks_[kHookAppPause].slots;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (Behaviour* b = list[i].b; b && b->active_and_enabled())
            guard([&] { b->on_app_pause(paused); });
}

// ---- behaviours' hook lists ------------------------------------------------------------

void Runtime::attach(Behaviour& b) {
    const uint16_t ahead = b.hooks_ && b.desc() ? b.desc()->ref_ahead(b) : 0;
    for (int k = 0; k < kHookCount; ++k)
        if (b.hooks_ & (1u << k)) {
            const auto hook = static_cast<BehaviourHook>(k);
            b.slots_.hook[k] = static_cast<uint32_t>(hooks_[k].slots.size());
            hooks_[k].slots.push_back(
                {&b, b.desc() ? b.desc()->hook_call(b, hook) : ClassDesc::virtual_hook_call(hook),
                 nullptr, ahead, false});
        }
    if (!b.started_) {
        b.slots_.unstarted = static_cast<uint32_t>(unstarted_.size());
        unstarted_.push_back(&b);
    }
    refresh(b);
}

void Runtime::detach(Behaviour& b) {
    for (int k = 0; k < kHookCount; ++k)
        if (uint32_t& at = b.slots_.hook[k]; at != Behaviour::Slots::kNone) {
            hooks_[k].slots[at] = {};
            hooks_[k].holes = true;
            at = Behaviour::Slots::kNone;
        }
    if (uint32_t& at = b.slots_.unstarted; at != Behaviour::Slots::kNone) {
        unstarted_[at] = nullptr;
        at = Behaviour::Slots::kNone;
    }
}

void Runtime::refresh(Behaviour& b) {
    bool on = b.started_ && b.active_and_enabled();
    for (int k = 0; k < kHookCount; ++k)
        if (uint32_t at = b.slots_.hook[k]; at != Behaviour::Slots::kNone)
            hooks_[k].slots[at].on = on;
}

void Runtime::refresh(Object& o) {
    for (auto& c : o.d_->components_)
        if (Behaviour* b = c->as_behaviour()) refresh(*b);
}

void Runtime::run_hook(BehaviourHook hook) {
    // One guard for the whole pass, taken up again past a behaviour that threw: under the web
    // build's JavaScript exceptions each call made inside a guard is a round trip through
    // JavaScript, and the pass itself has nothing to unwind.
    std::size_t i = 0;
    do {
        guard([&] { run_hook_from(hook, i); });
    } while (++i < hooks_[hook].slots.size());
}

// Out of line, so that its calls stay outside the guard's try. `i` is the behaviour being run,
// for the caller to go on after it if it throws, and the list's end once the pass is done.
[[gnu::noinline]] void Runtime::run_hook_from(BehaviourHook hook, std::size_t& i) {
    // By index: a callback may attach behaviours, which go on the end of the list.
    // The behaviours a few entries on are asked for early: in a large scene each is a miss. So
    // is the target of each one's first reference, from what the entry kept of it last frame:
    // in a large scene the hook's read of that object is the next miss.
    constexpr std::size_t kAhead = 24, kTargetAhead = 24;
    auto& list = hooks_[hook].slots;
    // A short list's behaviours and their targets stay cached from one frame to the next:
    // there the early looks only cost instructions, so it has a loop without them. The end is
    // read as a pointer, again only after a call (which may attach behaviours): a slot's size
    // is not a power of two, and the list's length would cost a division every entry.
    auto pass = [&](auto far) {
        HookList::Slot* s = list.data();
        HookList::Slot* end = s + list.size();
        for (std::size_t at = i; s + at < end; ++at) {
            assert(s[at].on == (s[at].b && s[at].b->started_ && s[at].b->active_and_enabled()));
            if constexpr (decltype(far)::value) {
                const auto n = static_cast<std::size_t>(end - s);
                if (at + kAhead < n) {
                    const char* ahead = reinterpret_cast<const char*>(s[at + kAhead].b);
                    __builtin_prefetch(ahead);
                    __builtin_prefetch(ahead + 64);  // a behaviour's own fields start near there
                }
                if (at + kTargetAhead < n)
                    if (const void* t = s[at + kTargetAhead].target) __builtin_prefetch(t);
            }
            if (s[at].on) {
                i = at;  // only written, never read back: the loop keeps its own
                s[at].call(*s[at].b);
                s = list.data();
                end = s + list.size();
                // The behaviour's line is at hand now; it may have left the list in its call.
                if constexpr (decltype(far)::value)
                    if (HookList::Slot& e = s[at]; e.ahead && e.b)
                        std::memcpy(&e.target, reinterpret_cast<const char*>(e.b) + e.ahead,
                                    sizeof e.target);
            }
        }
    };
    if (list.size() >= 1024)
        pass(std::true_type{});
    else
        pass(std::false_type{});
    i = list.size();
}

// ---- clock and frame -------------------------------------------------------------------

int64_t Runtime::next_frame_us(int64_t max_us) const {
    int64_t dt = max_us;
    if (!wakes_.empty() && time_scale_ > 0) {
        int64_t ahead = wakes_.top().due - scaled_us_;
        if (ahead > 0)
            dt = std::min(
                dt, static_cast<int64_t>(std::ceil(ahead / static_cast<double>(time_scale_))));
    }
    // The SDKs answer on unscaled time: land on their next answer too.
    for (auto due : {ads_sdk_->next_due(), consent_sdk_->next_due()})
        if (due && *due > now_us_) dt = std::min(dt, *due - now_us_);
    return std::clamp<int64_t>(dt, 1, max_us);
}

void Runtime::step(int64_t dt_us) {
    in_frame_ = true;
    ++frames_;
    dt_us_ = dt_us;
    // Carry the fraction so a scaled clock never drifts from unscaled time.
    double scaled = dt_us * static_cast<double>(time_scale_) + scaled_carry_;
    dt_scaled_us_ = static_cast<int64_t>(std::floor(scaled + 1e-9));
    scaled_carry_ = scaled - static_cast<double>(dt_scaled_us_);
    dt_scaled_s_ = dt_scaled_us_ * 1e-6f;
    now_us_ += dt_us;
    scaled_us_ += dt_scaled_us_;

    apply_load();

    run_posted();

    physics_acc_ += dt_scaled_us_;
    while (physics_acc_ >= cfg_.physics_step_us) {
        physics_acc_ -= cfg_.physics_step_us;
        run_hook(kHookFixed);
        physics_.step(*this, fixed_delta_time());
    }

    start_pending();
    run_hook(kHookUpdate);
    run_hook(kHookLate);

    run_due();

    {  // gone before the purge, so that nothing after it has a list to unwind
        std::vector<uint64_t> eof;
        eof.swap(end_of_frame_);
        for (uint64_t id : eof) resume(id);
    }

    purge();
    in_frame_ = false;
}

void Runtime::start_pending() {
    if (!maybe_unstarted_) return;  // nothing attached, enabled or activated since the last pass
    maybe_unstarted_ = false;
    ++starting_;
    for (std::size_t i = 0; i < unstarted_.size(); ++i) {
        Behaviour* b = unstarted_[i];
        if (b && !b->started_ && b->active_and_enabled()) {
            b->started_ = true;
            refresh(*b);
            guard([&] { b->start(); });
        }
    }
    if (--starting_) return;
    // Close the holes and drop the started; what is left keeps its order.
    std::size_t n = 0;
    for (Behaviour* b : unstarted_) {
        if (!b) continue;
        if (b->started_) {
            b->slots_.unstarted = Behaviour::Slots::kNone;
            continue;
        }
        b->slots_.unstarted = static_cast<uint32_t>(n);
        unstarted_[n++] = b;
    }
    unstarted_.resize(n);
}

void Runtime::run_for(double seconds) {
    int64_t end = now_us_ + std::llround(seconds * 1e6);
    while (now_us_ < end && !device_.quit_requested())
        step(next_frame_us(std::min<int64_t>(16667, end - now_us_)));
}

bool Runtime::run_until(const std::function<bool()>& cond, double limit_seconds) {
    int64_t end = now_us_ + std::llround(limit_seconds * 1e6);
    while (!cond()) {
        if (now_us_ >= end) return false;
        step(next_frame_us(std::min<int64_t>(16667, end - now_us_)));
    }
    return true;
}

}  // namespace slog
