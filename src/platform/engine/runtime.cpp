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

// ---- sequences' awaiters -------------------------------------------------------------

void WaitSeconds::await_suspend(Seq::handle h) {
    SeqState* s = h.promise().state;
    if (!s || s->cancelled) return;  // the resumer ends it
    s->owner->runtime().schedule_wake(*s, seconds);
}

void WaitEndOfFrame::await_suspend(Seq::handle h) {
    SeqState* s = h.promise().state;
    if (!s || s->cancelled) return;
    s->owner->runtime().schedule_end_of_frame(*s);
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

// ---- sequences and delayed calls -------------------------------------------------------

void Runtime::start_sequence(Behaviour& owner, Seq seq, std::string_view name) {
    Seq::handle h = seq.release();
    if (!h) return;
    if (!owner.object().active() || owner.object().destroyed()) {
        h.destroy();
        log_error("Coroutine '" + std::string(name) + "' couldn't be started because the object '" +
                  owner.object().name() + "' is inactive");
        return;
    }
    uint64_t id = next_seq_++;
    SeqState& s = seqs_[id];
    s.h = h;
    s.owner = &owner;
    s.name = name;
    s.id = id;
    h.promise().state = &s;
    resume(id);
}

void Runtime::resume(uint64_t id) {
    auto it = seqs_.find(id);
    if (it == seqs_.end()) return;
    SeqState& s = it->second;
    if (s.cancelled) return;
    s.running = true;
    s.h.resume();
    s.running = false;
    if (s.h.done() || s.cancelled) {
        if (auto err = s.h.promise().error) {
            try {
                std::rethrow_exception(err);
            } catch (const std::exception& e) {
                log_error(e.what());
            } catch (...) {
                log_error("sequence '" + s.name + "' failed");
            }
        }
        s.h.destroy();
        seqs_.erase(id);
    }
}

void Runtime::stop_sequences(Behaviour& owner) {
    for (auto it = seqs_.begin(); it != seqs_.end();) {
        SeqState& s = it->second;
        if (s.owner != &owner) {
            ++it;
            continue;
        }
        if (s.running) {  // finishes its current step, ends at its next wait
            s.cancelled = true;
            ++it;
        } else {
            s.h.destroy();
            it = seqs_.erase(it);
        }
    }
}

void Runtime::schedule_wake(SeqState& s, double seconds) {
    int64_t due = scaled_us_ + std::max<int64_t>(0, std::llround(seconds * 1e6));
    wakes_.push({due, order_++, s.id, false});
}

void Runtime::schedule_end_of_frame(SeqState& s) {
    end_of_frame_.push_back(s.id);
}

void Runtime::invoke(Behaviour& owner, std::string_view op, double seconds) {
    uint64_t id = next_seq_++;
    invokes_[id] = {&owner, owner.object().life(), std::string(op)};
    int64_t due = scaled_us_ + std::max<int64_t>(0, std::llround(seconds * 1e6));
    wakes_.push({due, order_++, id, true});
}

void Runtime::cancel_invoke(Behaviour& owner, std::string_view op) {
    std::erase_if(invokes_, [&](auto& kv) {
        return kv.second.owner == &owner && (op.empty() || kv.second.op == op);
    });
}

void Runtime::run_due() {
    const uint64_t limit = order_;  // what this frame's callbacks schedule waits for the next
    while (!wakes_.empty() && wakes_.top().due <= scaled_us_ && wakes_.top().order < limit) {
        Wake w = wakes_.top();
        wakes_.pop();
        if (!w.call) {
            resume(w.id);
            continue;
        }
        auto it = invokes_.find(w.id);
        if (it == invokes_.end()) continue;
        Invoke inv = std::move(it->second);
        invokes_.erase(it);
        if (!inv.life->alive) continue;
        guard([&] { call_by_name(*inv.owner, inv.op); });
    }
}

// ---- scenes ----------------------------------------------------------------------------

int Runtime::build_index(std::string_view name) const {
    for (std::size_t i = 0; i < build_order_.size(); ++i)
        if (build_order_[i] == name) return static_cast<int>(i);
    return -1;
}

void Runtime::load_scene(std::string_view name) {
    int i = build_index(name);
    if (i < 0) {
        log_error("Scene '" + std::string(name) +
                  "' couldn't be loaded because it is not in the build order");
        return;
    }
    pending_load_ = i;
}

void Runtime::load_scene(int index) {
    if (index < 0 || index >= static_cast<int>(build_order_.size())) {
        log_error("Scene with build index " + std::to_string(index) +
                  " couldn't be loaded because it is not in the build order");
        return;
    }
    pending_load_ = index;
}

void Runtime::apply_load() {
    if (!pending_load_) return;
    int index = *pending_load_;
    pending_load_.reset();
    std::unique_ptr<Scene> next;
    try {
        next = load_scene_file(*this, cfg_.scenes_dir / (build_order_[index] + ".json"), index);
    } catch (const std::exception& e) {
        log_error(e.what());
        return;
    }
    if (active_) unload(*active_);
    activate_scene(std::move(next));
}

std::unique_ptr<Scene> Runtime::make_scene(std::string name, int build_index) {
    return std::make_unique<Scene>(*this, std::move(name), build_index);
}

void Runtime::unload(Scene& s) {
    for (auto& o : s.objects_)
        if (!o->destroyed()) kill(*o, false);
    dying_.push_back(std::move(active_));
}

void Runtime::activate_scene(std::unique_ptr<Scene> scene) {
    if (active_) unload(*active_);
    active_ = std::move(scene);
    if (tracing()) trace("scene", active_->name() + " " + std::to_string(active_->build_index()));
    std::vector<Object*> roots(active_->roots_.begin(), active_->roots_.end());
    for (Object* r : roots) make_live(*r);
    start_pending();
}

void Runtime::make_live(Object& root) {
    // Depth-first, parents before children: the file order of a scene.
    std::vector<Object*> order;
    std::vector<Object*> stack{&root};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        order.push_back(o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
    for (Object* o : order) {
        o->live_ = true;
        o->active_ = o->active_self_ && (!o->parent_ || o->parent_->active_);
        for (auto& c : o->components_) c->attach(*this);
    }
    for (Object* o : order)
        if (o->active_ && !o->destroyed()) object_activated(*o);
}

void Runtime::object_activated(Object& o) {
    maybe_unstarted_ = true;
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(o.components_[i].get());
        if (!b) continue;
        if (!b->awoken_) {
            b->awoken_ = true;
            guard([&] { b->awake(); });
        }
        if (b->enabled_ && o.active_ && !o.destroyed()) guard([&] { b->on_enable(); });
    }
}

void Runtime::object_deactivated(Object& o) {
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(o.components_[i].get());
        if (!b) continue;
        if (b->awoken_ && b->enabled_) guard([&] { b->on_disable(); });
        stop_sequences(*b);
    }
}

void Runtime::dont_destroy_on_load(Object& o) {
    Object* root = &o;
    while (root->parent_) root = root->parent_;
    Scene& from = *root->scene_;
    if (&from == survivors_.get()) return;
    std::vector<Object*> subtree{root};
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (Object* c : subtree[i]->children_) subtree.push_back(c);
    std::erase(from.roots_, root);
    survivors_->roots_.push_back(root);
    for (Object* m : subtree) {
        auto it = std::find_if(from.objects_.begin(), from.objects_.end(),
                               [&](auto& p) { return p.get() == m; });
        if (it != from.objects_.end()) {
            survivors_->objects_.push_back(std::move(*it));
            from.objects_.erase(it);
        }
        m->scene_ = survivors_.get();
    }
}

Object* Runtime::find(std::string_view path) const {
    return active_ ? active_->find(path) : nullptr;
}

Object* Runtime::find_tagged(std::string_view tag) const {
    if (!active_) return nullptr;
    for (auto& o : active_->objects_)
        if (o->active() && !o->destroyed() && o->tag() == tag) return o.get();
    return nullptr;
}

void Runtime::for_each_live(const std::function<void(Object&)>& f) const {
    for (Scene* s : {active_.get(), survivors_.get()})
        if (s)
            for (std::size_t i = 0; i < s->objects_.size(); ++i)
                if (Object* o = s->objects_[i].get(); o->live_ && !o->destroyed()) f(*o);
}

Component* Runtime::find_component(std::string_view class_name) const {
    Component* found = nullptr;
    for_each_live([&](Object& o) {
        if (!found && o.active())
            if (Component* c = o.get(class_name)) found = c;
    });
    return found;
}

Component& Runtime::add_component(Object& o, std::string_view class_name) {
    const ClassDesc* d = cfg_.classes ? cfg_.classes->find(class_name) : nullptr;
    if (!d) throw SceneError("unknown component type '" + std::string(class_name) + "'");
    return o.add(d->create(), d);
}

Object& Runtime::instantiate(Object& original, Object* parent) {
    if (!active_) throw SceneError("no active scene to copy '" + original.name() + "' into");
    std::vector<std::pair<Object*, Object*>> map;
    std::function<Object&(Object&, Object*, bool)> copy = [&](Object& src, Object* par,
                                                              bool root) -> Object& {
        Object& dst = active_->create(root ? src.name() + "(Clone)" : src.name(), par);
        dst.tag_ = src.tag_;
        dst.active_self_ = src.active_self_;
        dst.local_pos_ = src.local_pos_;
        dst.local_rot_ = src.local_rot_;
        dst.visual_ = src.visual_;
        map.push_back({&src, &dst});
        for (auto& c : src.components_) {
            auto cc = c->clone();
            if (auto* b = dynamic_cast<Behaviour*>(cc.get())) b->awoken_ = b->started_ = false;
            cc->object_ = &dst;
            dst.components_.push_back(std::move(cc));
        }
        for (Object* ch : src.children_) copy(*ch, &dst, false);
        return dst;
    };
    Object& root = copy(original, parent, true);
    Remap remap = [&](Object* o) -> Object* {
        for (auto& [from, to] : map)
            if (from == o) return to;
        return o;
    };
    for (auto& [from, to] : map)
        for (auto& c : to->components_)
            if (c->desc())
                for (auto& f : c->desc()->fields) f.remap(*c, remap);
    if (tracing()) trace("copy", original.name() + " " + root.path());
    if (!parent || parent->live_) make_live(root);
    return root;
}

void Runtime::destroy(Object& o) {
    if (o.destroyed()) return;
    if (tracing()) trace("destroy", o.path());
    if (o.parent_)
        std::erase(o.parent_->children_, &o);
    else
        std::erase(o.scene_->roots_, &o);
    kill(o, true);
}

void Runtime::kill(Object& o, bool traced) {
    // Children first lose their life with the parent; nothing sees a half-destroyed object.
    std::vector<Object*> subtree{&o};
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (Object* c : subtree[i]->children_) subtree.push_back(c);
    for (Object* m : subtree) {
        if (m->destroyed()) continue;
        bool was_active = m->active_;
        m->active_ = false;
        for (auto& c : m->components_) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (b) {
                if (was_active && b->awoken_ && b->enabled_) guard([&] { b->on_disable(); });
                if (b->awoken_) guard([&] { b->on_destroy(); });
                stop_sequences(*b);
                cancel_invoke(*b, {});
            }
            if (m->live_) c->detach(*this);
        }
        m->life_->alive = false;
    }
    if (traced) to_destroy_.push_back(&o);
}

void Runtime::purge() {
    if (behaviours_dirty_) {
        std::erase(behaviours_, nullptr);
        behaviours_dirty_ = false;
    }
    physics_.compact();
    dying_.clear();
    for (Object* o : to_destroy_) {
        // The subtree stays owned by its scene's list; free it there.
        std::vector<Object*> subtree{o};
        for (std::size_t i = 0; i < subtree.size(); ++i)
            for (Object* c : subtree[i]->children_) subtree.push_back(c);
        Scene& s = *o->scene_;
        std::erase_if(s.objects_, [&](auto& p) {
            return std::find(subtree.begin(), subtree.end(), p.get()) != subtree.end();
        });
    }
    to_destroy_.clear();
}

// ---- device services and store ---------------------------------------------------------

void Device::set_target_frame_rate(int fps) {
    fps_ = fps;
    rt_.host().target_frame_rate(fps);
}
void Device::set_sleep_timeout(int t) {
    sleep_ = t;
    rt_.host().screen_sleep(t);
}
const std::string& Device::package_id() const {
    return rt_.settings().package_id;
}

bool Device::open_link(const std::string& url) {
    auto scheme_end = url.find(':');
    std::string scheme = scheme_end == std::string::npos ? "" : url.substr(0, scheme_end);
    for (auto& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    bool ok = scheme == "http" || scheme == "https" || scheme == rt_.settings().store_scheme;
    for (char ch : url)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == ' ') ok = false;
    if (!ok) {
        rt_.log_error("refused to open link '" + url + "': only http, https and " +
                      rt_.settings().store_scheme + " links are opened");
        return false;
    }
    if (rt_.tracing()) rt_.trace("link", url);
    rt_.host().open_link(url);
    return true;
}

void Device::quit() {
    quit_ = true;
    if (rt_.tracing()) rt_.trace("quit", "");
    rt_.host().quit();
}

int Prefs::get_int(std::string_view key, int fallback) const {
    Store& s = rt_.store();
    return s.has_key(key) ? s.get_int(key) : fallback;
}
bool Prefs::has_key(std::string_view key) const {
    return rt_.store().has_key(key);
}

bool Prefs::set_int(std::string_view key, int value) {
    try {
        rt_.store().set_int(key, value);
    } catch (const std::exception& e) {
        rt_.log_error(std::string("store write of ") + std::string(key) + " failed: " + e.what());
        return false;
    }
    if (rt_.tracing()) rt_.trace("store", std::string(key) + " " + std::to_string(value));
    return true;
}

bool Prefs::set_group(std::span<const std::pair<std::string, int>> sets) {
    try {
        rt_.store().set_group(sets);
    } catch (const std::exception& e) {
        rt_.log_error(std::string("store write failed: ") + e.what());
        return false;
    }
    if (rt_.tracing())
        for (auto& [k, v] : sets) rt_.trace("store", k + " " + std::to_string(v));
    return true;
}

}  // namespace slog
