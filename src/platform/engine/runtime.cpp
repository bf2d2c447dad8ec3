#include "platform/engine/runtime.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/engine/scene_file.h"

namespace slog {

std::string fmt_num(float v) {
    if (v == 0) return "0";
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}
std::string fmt_num(double v) {
    if (v == 0) return "0";
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}
std::string fmt_bool(bool b) {
    return b ? "true" : "false";
}

std::string Settings::link(std::string_view key) const {
    auto it = links.find(std::string(key));
    return it == links.end() ? std::string() : it->second;
}

// ---- Runtime ---------------------------------------------------------------------------

Runtime::Runtime(Config cfg) : cfg_(std::move(cfg)), prefs_(*this), device_(*this) {
    host_ = cfg_.host ? cfg_.host : &default_host_;
    now_us_ = cfg_.start_us;
    build_order_ = cfg_.build_order.empty() && !cfg_.scenes_dir.empty()
                       ? read_build_order(cfg_.scenes_dir)
                       : cfg_.build_order;
    survivors_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1);
}

Runtime::~Runtime() {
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
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(f));
}

void Runtime::app_pause(bool paused) {
    app_paused_ = paused;
    for (std::size_t i = 0; i < behaviours_.size(); ++i)
        if (Behaviour* b = behaviours_[i]; b && b->active_and_enabled())
            guard([&] { b->on_app_pause(paused); });
}

// ---- clock and frame -------------------------------------------------------------------

int64_t Runtime::next_frame_us(int64_t max_us) const {
    if (wakes_.empty() || time_scale_ <= 0) return max_us;
    int64_t ahead = wakes_.top().due - scaled_us_;
    if (ahead <= 0) return max_us;
    auto dt = static_cast<int64_t>(std::ceil(ahead / static_cast<double>(time_scale_)));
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
    now_us_ += dt_us;
    scaled_us_ += dt_scaled_us_;

    apply_load();

    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(posted_mutex_);
        posted.swap(posted_);
    }
    for (auto& f : posted) guard(f);

    physics_acc_ += dt_scaled_us_;
    while (physics_acc_ >= cfg_.physics_step_us) {
        physics_acc_ -= cfg_.physics_step_us;
        for (std::size_t i = 0; i < behaviours_.size(); ++i)
            if (Behaviour* b = behaviours_[i]; b && b->started_ && b->active_and_enabled())
                guard([&] { b->fixed_update(); });
        physics_.step(*this, fixed_delta_time());
    }

    start_pending();
    for (std::size_t i = 0; i < behaviours_.size(); ++i)
        if (Behaviour* b = behaviours_[i]; b && b->started_ && b->active_and_enabled())
            guard([&] { b->update(); });
    for (std::size_t i = 0; i < behaviours_.size(); ++i)
        if (Behaviour* b = behaviours_[i]; b && b->started_ && b->active_and_enabled())
            guard([&] { b->late_update(); });

    run_due();

    std::vector<uint64_t> eof;
    eof.swap(end_of_frame_);
    for (uint64_t id : eof) resume(id);

    purge();
    in_frame_ = false;
}

void Runtime::start_pending() {
    if (!maybe_unstarted_) return;  // nothing attached, enabled or activated since the last pass
    maybe_unstarted_ = false;
    for (std::size_t i = 0; i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i];
        if (b && !b->started_ && b->active_and_enabled()) {
            b->started_ = true;
            guard([&] { b->start(); });
        }
    }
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
