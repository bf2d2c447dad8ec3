/*
 * Drives the game on its own clock and plays scripts against it. launch() opens the store, builds
 * a Runtime on it and loads build index 0; this has to succeed before frames, commands or
 * conditions can run. Time advances through frame(), which steps the runtime, clears one-frame
 * input and carries out a relaunch the game asked for; waits, drives and headless runs are loops
 * around it. Trace output returns through Sink into lines_, which conditions and error messages
 * search. A failing command throws ScriptFailure up to run_script(), which prints it and returns
 * its code.
 */
#include "host/runner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>

#include "host/autopilot.h"
#include "host/trace.h"
#include "platform/ads/stand_ins.h"
#include "platform/engine/components.h"
#include "platform/kit/kit.h"

namespace slog {
namespace {

// Rounds to the nearest microsecond, so a product a hair below a whole number is not cut one
// short; 1.5 gives 1500000.
int64_t to_us(double seconds) {
    return std::llround(seconds * 1e6);
}

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

}  // namespace

// Receives each trace line from the runtime. The line is stored first and the stored copy is
// passed on, so `expect trace` works even when no trace output is configured.
void Runner::Sink::line(std::string_view text) {
    runner->lines_.emplace_back(text);
    if (runner->cfg_.out) runner->cfg_.out->line(runner->lines_.back());
    // "T error TEXT"
    if (auto sp = text.find(' '); sp != std::string_view::npos) {
        // The event is what follows the first space: "12.5 error no sound" gives "error no sound",
        // and dropping the 6 characters of "error " passes "no sound" to echo_error(). The time is
        // left out, so repeats of one error compare equal.
        std::string_view event = text.substr(sp + 1);
        if (event.starts_with("error ")) runner->echo_error(event.substr(6));
    }
}

// Throttles by exact text and by game time, not wall time, so a fast headless run prints the same
// repeats as a slow one.
void Runner::echo_error(std::string_view text) {
    constexpr int kShownInFull = 3;
    constexpr int64_t kRepeatEveryUs = 60'000'000;
    // Distinct texts are remembered up to a bound; past it every line is shown, never lost.
    constexpr std::size_t kRemembered = 4096;
    const int64_t now = clock_us();
    auto it = echoed_.find(std::string(text));
    if (it == echoed_.end()) {
        // At the bound nothing is inserted and `it` stays at end(), so a new text is printed on
        // every occurrence with no count kept.
        if (echoed_.size() < kRemembered) it = echoed_.emplace(std::string(text), Echoed{}).first;
        *err_ << "slogmire: error: " << text << std::endl;
        if (it != echoed_.end()) it->second = {1, 0, now};
        return;
    }
    // Example: the third showing is at 10 s; repeats at 20 s and 30 s are held, and one at 71 s
    // prints "3 times since last shown", the two held plus itself.
    Echoed& e = it->second;
    if (e.shown < kShownInFull) {
        *err_ << "slogmire: error: " << text
              << (++e.shown == kShownInFull ? " (from now on repeats are shown once a minute)" : "")
              << std::endl;
        e.last_us = now;
    } else if (now - e.last_us >= kRepeatEveryUs) {
        *err_ << "slogmire: error: " << text << " (" << e.held + 1 << " times since last shown)"
              << std::endl;
        e.held = 0;
        e.last_us = now;
    } else {
        ++e.held;
    }
}

// The sink points back at this object, and launch() hands the runtime pointers to the sink, the
// load cache and the default host, so a Runner must stay at one address for its whole life.
Runner::Runner(RunnerConfig cfg) : cfg_(std::move(cfg)) {
    err_ = cfg_.err ? cfg_.err : &std::cerr;
    sink_.runner = this;
}

// The runtime uses the store through a raw pointer, so it goes first. Doing this in the body also
// keeps lines_ and echoed_ alive for anything traced during the teardown; they are declared after
// rt_ and would otherwise be destroyed before it.
Runner::~Runner() {
    rt_.reset();
    store_.reset();
}

// Without a runtime this is the total of earlier launches. That case also covers lines traced
// while a runtime is being built or destroyed, when rt_ is null.
int64_t Runner::clock_us() const {
    return rt_ ? rt_->now_us() : earlier_launches_us_;
}

void Runner::launch() {
    std::vector<std::string> errors;
    // Opening happens before there is a runtime to log to, so problems are collected here and
    // logged once it exists.
    store_ = cfg_.open_store ? cfg_.open_store(errors) : std::make_shared<MemoryStore>();
    if (!store_) throw std::runtime_error("the store could not be opened");
    Runtime::Config rc;
    rc.classes = cfg_.classes;
    rc.store = store_.get();
    rc.scenes_dir = cfg_.scenes_dir;
    rc.build_order = cfg_.build_order;
    rc.settings = cfg_.settings;
    rc.trace = &sink_;
    rc.host = cfg_.host ? cfg_.host : &headless_host_;
    rc.start_us = earlier_launches_us_;  // T goes on counting across relaunches
    rc.load_cache = &load_cache_;
    try {
        rt_ = std::make_unique<Runtime>(std::move(rc));
    } catch (const std::exception& e) {
        // Whatever the constructor threw becomes a runtime_error, the type that the relaunch paths
        // catch.
        throw std::runtime_error(std::string("cannot start: ") + e.what());
    }
    for (auto& e : errors) rt_->log_error(e);
    // The ad network and the consent server are outside the process: a relaunch keeps them.
    if (worlds_) {
        rt_->ads_stand_in().set_world(worlds_->first);
        rt_->consent_stand_in().set_world(worlds_->second);
    }
    if (cfg_.hooks.on_launch) rt_->guard([&] { cfg_.hooks.on_launch(*rt_); });
    // Index 0 is read below for the load and for the error message, so an empty order has to stop
    // here.
    if (rt_->build_order().empty())
        throw std::runtime_error("cannot start: the build order names no scene");
    // The count of failed loads is read from the runtime, so the remembered value starts over with
    // a new one.
    failed_loads_seen_ = 0;
    // lines_ still holds earlier launches; only errors from this point on may explain a failure of
    // this load.
    std::size_t before = lines_.size();
    rt_->load_scene(0);
    // The frame may itself carry out a relaunch and replace the runtime, which is why the check
    // after it reads rt_ afresh.
    frame(0);
    if (!rt_->active_scene() || rt_->active_scene_index() != 0) {
        std::string why;
        // The last matching line wins, so the message quotes the most recent error.
        for (std::size_t i = before; i < lines_.size(); ++i)
            if (lines_[i].find(" error ") != std::string::npos) why = lines_[i];
        throw std::runtime_error("build index 0 (" + rt_->build_order()[0] + ") did not load" +
                                 (why.empty() ? "" : ": " + why));
    }
}

// Between take_up() and launch() there is no runtime yet, and the worlds taken up are returned
// unchanged; with neither, the worlds are default ones.
Runner::Carried Runner::carried() const {
    Carried c;
    c.clock_us = clock_us();
    if (rt_) {
        c.ads = rt_->ads_stand_in().world();
        c.consent = rt_->consent_stand_in().world();
    } else if (worlds_) {
        c.ads = worlds_->first;
        c.consent = worlds_->second;
    }
    c.lines = lines_;
    return c;
}

void Runner::take_up(Carried c) {
    earlier_launches_us_ = c.clock_us;
    worlds_.emplace(std::move(c.ads), std::move(c.consent));
    lines_ = std::move(c.lines);
}

void Runner::relaunch() {
    // The callback still sees the old runtime, so the host can let go of what refers to it.
    if (cfg_.on_relaunch) cfg_.on_relaunch(*this);
    // Clock and worlds are read out of the runtime and must be saved before the reset; afterwards
    // clock_us() falls back to this very value, which keeps time from jumping back.
    earlier_launches_us_ = clock_us();
    worlds_.emplace(rt_->ads_stand_in().world(), rt_->consent_stand_in().world());
    // The runtime goes before the store it points to, and this reference to the store is dropped
    // before launch() opens it again.
    rt_.reset();
    store_.reset();
    launch();
}

// Called after each frame of run_for(). The new count is remembered before failing, so one failed
// load is reported once.
void Runner::check_loads() {
    if (!scripted_ || rt_->failed_loads() == failed_loads_seen_) return;
    failed_loads_seen_ = rt_->failed_loads();
    fail(1, rt_->last_failed_load());
}

// Besides frame(), run_script() calls this after every command, so a request made by a command
// that runs no frame is still met before the next command.
void Runner::honour_relaunch() {
    if (!rt_ || !rt_->device().relaunch_requested()) return;
    try {
        relaunch();
    } catch (const std::runtime_error& e) {
        // In a script the failure becomes a ScriptFailure with code 2, so it is reported against
        // the command being played; otherwise the original exception goes on to the caller.
        if (scripted_) fail(2, e.what());
        throw;
    }
}

void Runner::frame(int64_t dt_us) {
    // A request made between frames (a click) ends the run before another frame of it.
    if (rt_->device().relaunch_requested()) return honour_relaunch();
    rt_->step(dt_us);
    // Edges and the axis last one frame.
    Input& in = rt_->input();
    // Cleared after the step, so input set between frames is seen by exactly one step.
    // pointer_held is left alone because it lasts from down to up.
    in.pointer_down = in.pointer_up = false;
    in.mouse_x = 0;
    if (cfg_.after_frame) cfg_.after_frame(*this);
    honour_relaunch();
}

// The end is a point on the clock that continues over relaunches, so a relaunch midway does not
// lengthen the wait. With no earlier wake-up, 40000 us runs as frames of 16667, 16667 and 6666.
// With zero or less, neither `before` nor a frame runs.
void Runner::run_for(int64_t us, const std::function<bool()>& before) {
    const int64_t end = clock_us() + us;
    while (clock_us() < end) {
        if (before && !before()) return;
        int64_t dt = std::min(rt_->next_frame_us(kFrameUs), end - clock_us());
        // At least one microsecond per frame, so the loop still moves towards its end if the next
        // wake-up is already due and the distance to it is zero.
        frame(std::max<int64_t>(dt, 1));
        check_loads();
    }
}

void Runner::run_headless(std::optional<double> seconds) {
    // Asks the current rt_ each time, so after a relaunch the new runtime decides. Script waits
    // pass no such test and do not end on a quit request.
    auto running = [&] { return !rt_->device().quit_requested(); };
    if (seconds) {
        run_for(to_us(*seconds), running);
        return;
    }
    while (running()) frame(rt_->next_frame_us(kFrameUs));
}

// Never returns, which is why callers use a pointer right after the check that fails on null.
void Runner::fail(int code, const std::string& what) const {
    throw ScriptFailure(code, what);
}

// ---- targets -----------------------------------------------------------------------------

Object* Runner::player_vehicle() const {
    return find_player_vehicle(*rt_);
}

// Forms are tried in order: tag, class field, path in the active scene, path among the survivors.
// Once a tag or a known class is recognised there is no falling back to a path; a miss is a
// failure.
Object& Runner::resolve(std::string_view target) const {
    Scene* scene = rt_->active_scene();
    std::string scene_name = scene ? scene->name() : std::string("(none)");
    if (target.starts_with("tag:")) {
        std::string_view tag = target.substr(4);
        if (Object* o = rt_->find_tagged(tag)) return *o;
        fail(2, "no active object tagged '" + std::string(tag) + "' in scene " + scene_name);
    }
    auto dot = target.find('.');
    auto slash = target.find('/');
    // A dot counts as CLASS.field only before the first slash. "Root/Lamp.1" is a path, since the
    // slash at 4 precedes the dot at 9; "Lamp.1" is tried as a class and, if no class has that
    // name, falls through to the object lookup.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot < slash)) {
        std::string_view cls = target.substr(0, dot);
        if (const ClassDesc* desc = rt_->classes().find(cls)) {
            std::string_view field = target.substr(dot + 1);
            // Stays -1 when the target has no brackets, so object_at can tell a plain field from a
            // list element.
            int index = -1;
            if (auto open = field.find('['); open != std::string_view::npos) {
                std::string_view num = field.substr(open + 1);
                if (num.empty() || num.back() != ']')
                    fail(2, "bad index in " + quoted(std::string(target)));
                num.remove_suffix(1);
                auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), index);
                // The whole text between the brackets must be a number: "[2x]" stops early and
                // "[]" parses nothing. "[-1]" does parse and is refused, as it would otherwise
                // look like a field without brackets.
                if (ec != std::errc() || p != num.data() + num.size() || index < 0)
                    fail(2, "bad index in " + quoted(std::string(target)));
                field = field.substr(0, open);
            }
            const FieldDesc* f = desc->field(field);
            if (!f) fail(2, desc->name + " has no field '" + std::string(field) + "'");
            Component* c = rt_->find_component(cls);
            if (!c) fail(2, "no live " + desc->name + " component");
            // Unset, destroyed, past the end of the list or not a reference at all.
            Object* o = f->object_at ? f->object_at(*c, index) : nullptr;
            if (!o || o->destroyed()) fail(2, std::string(target) + " refers to no object");
            return *o;
        }
    }
    if (scene)
        if (Object* o = scene->find(target)) return *o;
    if (Object* o = rt_->survivors().find(target)) return *o;
    fail(2, "no object '" + std::string(target) + "' in scene " + scene_name);
}

// ---- conditions --------------------------------------------------------------------------

std::optional<std::string> Runner::check(const Condition& c) const {
    using K = Condition::Kind;
    // A condition that is merely false returns what was found, while a missing object or component
    // throws through fail() or resolve(). WaitUntil depends on the difference.
    switch (c.kind) {
        case K::Scene: {
            Scene* s = rt_->active_scene();
            if (s && s->name() == c.target) return std::nullopt;
            return "scene " + (s ? s->name() : std::string("(none)"));
        }
        case K::Active: {
            bool a = resolve(c.target).active();
            if (a == c.flag) return std::nullopt;
            return "active " + fmt_bool(a);
        }
        case K::Store: {
            int v = rt_->prefs().get_int(c.target);
            if (v == c.value) return std::nullopt;
            return c.target + " " + std::to_string(v);
        }
        case K::Text: {
            Object& o = resolve(c.target);
            auto* t = o.get<UIText>();
            if (!t) fail(2, o.path() + " has no UIText");
            if (t->text() == c.text) return std::nullopt;
            return "text " + quoted(t->text());
        }
        case K::Timescale: {
            float v = rt_->time_scale();
            // The script's number is a double and is narrowed before the exact comparison; 0.1 as
            // a double never equals 0.1f. Volume and drag do the same.
            if (v == static_cast<float>(c.number)) return std::nullopt;
            return "timescale " + fmt_num(v);
        }
        case K::Volume: {
            float v = rt_->volume();
            if (v == static_cast<float>(c.number)) return std::nullopt;
            return "volume " + fmt_num(v);
        }
        case K::Drag: {
            Object& o = resolve(c.target);
            auto* b = o.get<RigidBody>();
            if (!b) fail(2, o.path() + " has no RigidBody");
            if (b->drag() == static_cast<float>(c.number)) return std::nullopt;
            return "drag " + fmt_num(b->drag());
        }
        case K::Near: {
            float d = distance(resolve(c.target).position(), resolve(c.target2).position());
            // The limit is inclusive: a distance equal to the number counts as near.
            if (d <= c.number) return std::nullopt;
            return "distance " + fmt_num(d);
        }
        case K::OnGround: {
            Object& o = resolve(c.target);
            auto* b = o.get<RigidBody>();
            if (!b) fail(2, o.path() + " has no RigidBody");
            if (!b->wheeled) fail(2, o.path() + " is not a wheeled vehicle");
            int on = b->wheels_on_ground();
            bool inside = rt_->physics().inside_world(o.position());
            // One wheel of four may be in the air. For a unit up vector, y above 0.5 means a tilt
            // under 60 degrees. Each part that fails is named in the message, along with the
            // position.
            if (on >= 3 && inside && b->up.y > 0.5f) return std::nullopt;
            Vec3 p = o.position();
            return std::to_string(on) + " wheels on the ground" +
                   (inside ? "" : ", outside the world") + (b->up.y > 0.5f ? "" : ", upset") +
                   " at " + fmt_num(p.x) + " " + fmt_num(p.y) + " " + fmt_num(p.z);
        }
        // Searches the whole history, earlier launches included, so a line written long before
        // this command satisfies it.
        case K::Trace:
            for (auto& l : lines_)
                if (l.find(c.text) != std::string::npos) return std::nullopt;
            return "no such trace line";
        // Over the same history, so once a matching line has been written this cannot hold again
        // in the run.
        case K::NoTrace:
            for (auto& l : lines_)
                if (l.find(c.text) != std::string::npos) return "trace line " + quoted(l);
            return std::nullopt;
        case K::Layout:
        case K::Focus:
            if (cfg_.window_check) return cfg_.window_check(*this, c);
            fail(2, std::string("expect ") + (c.kind == K::Layout ? "layout" : "focus") +
                        " needs the window (--window)");
    }
    return std::nullopt;
}

// ---- commands ----------------------------------------------------------------------------

void Runner::execute(const Command& c) {
    using Op = Command::Op;
    // The host gets the first chance at every command. The cases below that fail with "needs the
    // window" are reached only when it declined or there is none.
    if (cfg_.intercept && cfg_.intercept(*this, c)) return;
    Runtime& rt = *rt_;
    Input& in = rt.input();
    switch (c.op) {
        case Op::Wait:
            run_for(to_us(c.seconds));
            break;
        case Op::Press: {
            Object& o = resolve(c.target);
            auto* b = o.get<Button>();
            if (!b) fail(2, o.path() + " has no Button");
            // Each obstacle is tested separately so the script's author learns which one applies;
            // press() runs only after all of them pass.
            if (!o.active()) fail(2, "button " + o.path() + " is not active");
            if (!b->interactable()) fail(2, "button " + o.path() + " is not interactable");
            if (!b->can_press()) fail(2, "button " + o.path() + " cannot be pressed");
            b->press();
            break;
        }
        case Op::Call: {
            const ClassDesc* desc = rt.classes().find(c.target);
            if (!desc) fail(2, "unknown class '" + c.target + "'");
            const OpDesc* op = desc->op(c.name);
            // The name may be an operation or a sequence. Only an operation with takes_int accepts
            // an argument, and there it is required, so a sequence given one is refused.
            if (!op && !desc->seq(c.name))
                fail(2, desc->name + " has no operation '" + c.name + "'");
            if (op && op->takes_int && !c.arg)
                fail(2, desc->name + "." + c.name + " needs an integer argument");
            if (c.arg && !(op && op->takes_int))
                fail(2, desc->name + "." + c.name + " takes no argument");
            Component* comp = rt.find_component(c.target);
            if (!comp) fail(2, "no live " + desc->name + " component");
            rt.guard([&] { call_by_name(*comp, c.name, c.arg); });
            break;
        }
        case Op::Zone: {
            Object* player = player_vehicle();
            if (!player) fail(2, "no active player vehicle in the active scene");
            Object& zone = resolve(c.target);
            if (!zone.get<BoxZone>()) fail(2, zone.path() + " is not a trigger zone (no BoxZone)");
            // Hands the contact straight to the physics reporting; this command does not move the
            // vehicle to the zone.
            Physics::report(rt, *player, zone, c.zone_kind);
            break;
        }
        case Op::Drive: {
            // Set again before each frame, so the held values win over anything that changed the
            // input in between.
            auto hold = [&] {
                in.throttle = static_cast<float>(c.throttle);
                in.steer = static_cast<float>(c.steer);
                in.brake = false;
                return true;
            };
            run_for(to_us(c.seconds), hold);
            // Lets go of the controls, since throttle and steering are not among the inputs
            // frame() clears and would carry into the next command.
            in.throttle = in.steer = 0;
            break;
        }
        case Op::Autopilot: {
            if (c.hands == Command::Hands::Pad)
                fail(2, "autopilot by the pad needs the window (--window)");
            if (c.hands == Command::Hands::Touch)
                fail(2, "autopilot by touch needs the window (--window)");
            Autopilot ap;
            // Stepping once before the loop separates a missing vehicle or route, which is a
            // script error, from having already arrived, which succeeds without running a frame.
            bool driving = ap.step(rt);  // sets the input of the first frame
            if (!driving && ap.state() != Autopilot::State::Arrived)
                fail(2, ap.state() == Autopilot::State::NoVehicle
                            ? "no active player vehicle to drive"
                            : "the active scene has no active Route");
            // The input for the first frame is already set, so the first call of the predicate
            // skips the step; otherwise the autopilot would step twice before one frame.
            bool fresh = true;
            run_for(to_us(c.seconds), [&] {
                if (!fresh) driving = ap.step(rt);
                fresh = false;
                return driving;
            });
            // Controls are released when time ran out or driving broke off. After an arrival the
            // autopilot's last input stays in force.
            if (ap.state() != Autopilot::State::Arrived) {
                in.throttle = in.steer = 0;
                in.brake = false;
            }
            break;
        }
        case Op::Pointer:
            switch (c.pointer) {
                case Command::Pointer::Down:
                    // Only flags are set here; the next frame delivers them. Down and up with no
                    // wait between them reach the game in one frame, both edges set and
                    // pointer_held already false.
                    in.pointer_held = in.pointer_down = true;
                    break;
                case Command::Pointer::Up:
                    in.pointer_held = false;
                    in.pointer_up = true;
                    break;
                case Command::Pointer::Move:
                    // Assigned, not added: of two moves without a frame between them, the last one
                    // counts.
                    in.mouse_x = static_cast<float>(c.dx);
                    break;
            }
            break;
        case Op::App:
            rt.app_pause(!c.on);
            break;
        case Op::Network:
            rt.device().set_network(c.on);
            break;
        case Op::Relaunch:
            try {
                relaunch();
            } catch (const std::runtime_error& e) {
                // A failed relaunch is turned into a ScriptFailure, because run_script() catches
                // nothing else.
                fail(2, e.what());
            }
            break;
        case Op::Store:
            // Set-up that did not happen makes every later line meaningless.
            if (!rt.prefs().set_int(c.target, *c.arg)) {
                // The reason comes from the last trace line if that is an error: "3 error disk
                // full" gives "disk full", the 7 characters of " error " being skipped.
                std::string why = "the write failed";
                if (!lines_.empty())
                    if (auto at = lines_.back().find(" error "); at != std::string::npos)
                        why = lines_.back().substr(at + 7);
                fail(1, why);
            }
            break;
        case Op::Screenshot:
            fail(2, "screenshot needs the window (--window)");
        case Op::Key:
            fail(2, "key needs the window (--window)");
        case Op::WindowSize:
            fail(2, "window size needs the window (--window)");
        case Op::WindowFocus:
            fail(2, "window focus needs the window (--window)");
        case Op::WindowMinimise:
            fail(2, std::string("window ") + (c.on ? "minimise" : "restore") +
                        " needs the window (--window)");
        case Op::PadButton:
        case Op::PadAxis:
            fail(2, "pad needs the window (--window)");
        case Op::Touch:
            fail(2, "touch needs the window (--window)");
        case Op::Tilt:
            fail(2, "tilt needs the window (--window)");
        case Op::Select:
            if (!cfg_.hooks.select) fail(2, "this build has no carried selections");
            cfg_.hooks.select(rt, c.target, *c.arg);
            break;
        case Op::Load:
            // An unknown name is caught now, with this command's line. A load that fails later is
            // noticed by check_loads() during a following wait.
            if (rt.build_index(c.target) < 0)
                fail(2, "scene '" + c.target + "' is not in the build order");
            rt.load_scene(c.target);
            break;
        case Op::WaitUntil: {
            // A target may appear only later (a scene still loading): until the time is up a
            // missing one just means "not yet".
            auto holds = [&] {
                try {
                    return !check(c.cond);
                } catch (const ScriptFailure&) {
                    return false;
                }
            };
            // If the condition already holds, no frame runs. Otherwise it is tested before every
            // frame, and once more below for the state after the last one.
            if (!holds()) run_for(to_us(c.seconds), [&] { return !holds(); });
            // Called outside the catching lambda, so a target still missing when time is up throws
            // its own message with code 2 instead of a "not within" failure.
            if (auto found = check(c.cond))
                fail(1, "not within " + fmt_num(c.seconds) + " s; found " + *found);
            break;
        }
        case Op::Expect:
            if (auto found = check(c.cond)) fail(1, "found " + *found);
            break;
        case Op::Sdk:
            sdk_command(c);
            break;
        case Op::Consent:
            consent_command(c);
            break;
    }
}

// ---- the SDK stand-ins ------------------------------------------------------------------

void Runner::sdk_command(const Command& c) {
    Runtime& rt = *rt_;
    ads::AdsSdkStandIn& sdk = rt.ads_stand_in();
    // Only commands that act on an ad already showing can turn this false; "adapters" and "fill"
    // just edit the world, which relaunch() carries over.
    bool done = true;
    if (c.target == "adapters") {
        ads::AdapterStatusMap map;
        for (const std::string& w : c.words) {
            // A word is NAME=STATE with an optional :TEXT. In "foo=ready:all good" the equals sign
            // is at 3 and the colon at 9, so the state is the 5 characters "ready" and the
            // description "all good". The colon is sought from the equals sign on, so one inside
            // the name does no harm.
            auto eq = w.find('=');
            auto colon = w.find(':', eq);
            std::string state =
                w.substr(eq + 1, colon == std::string::npos ? colon : colon - eq - 1);
            ads::AdapterStatus st;
            // Any state other than "ready" counts as not ready.
            st.state = state == "ready" ? ads::AdapterState::Ready : ads::AdapterState::NotReady;
            st.description = colon == std::string::npos ? (state == "ready" ? "Ready" : "Not ready")
                                                        : w.substr(colon + 1);
            map.emplace_back(w.substr(0, eq), std::move(st));
        }
        sdk.world().adapters = std::move(map);
    } else if (c.target == "fill") {
        sdk.world().fill[c.name] = {c.on, to_us(c.seconds)};
    } else if (c.target == "close") {
        done = sdk.close();
    } else if (c.target == "reward") {
        done = sdk.reward();
    } else if (c.target == "paid") {
        done = sdk.paid();
    } else if (c.target == "banner-open") {
        done = sdk.banner_open(c.name);
    } else if (c.target == "banner-close") {
        done = sdk.banner_close(c.name);
    }
    if (!done)
        fail(2, c.target.starts_with("banner")
                    ? "no banner view of ad unit " + quoted(c.name)
                    : std::string(c.target == "reward" ? "no rewarded ad" : "no full-screen ad") +
                          " on screen");
    // What the command causes runs before the next line.
    rt.run_posted();
}

void Runner::consent_command(const Command& c) {
    Runtime& rt = *rt_;
    ads::ConsentSdkStandIn& sdk = rt.consent_stand_in();
    ads::ConsentWorld& w = sdk.world();
    if (c.target == "status") {
        using S = ads::ConsentStatus;
        // Matches by the printed name of each status; a name that matches none leaves the status
        // as it was.
        for (S s : {S::Unknown, S::NotRequired, S::Required, S::Obtained})
            if (c.name == ads::consent_status_name(s)) w.status = s;
    } else if (c.target == "form") {
        w.form_available = c.name == "available";
    } else if (c.target == "fail") {
        (c.name == "update" ? w.fail_update : c.name == "load" ? w.fail_load : w.fail_show) = true;
    } else if (c.target == "close" || c.target == "accept") {
        if (!(c.target == "close" ? sdk.close() : sdk.accept()))
            fail(2, "no consent form on screen");
    }
    // Runs the posted work now, so the next script line already sees the effects of this one.
    rt.run_posted();
}

// Plays commands in order and stops at the first ScriptFailure. Other exceptions are not caught
// here and reach the caller.
int Runner::run_script(const Script& script, std::size_t first) {
    scripted_ = true;
    // Loads that failed before the script began are not held against it.
    failed_loads_seen_ = rt_ ? rt_->failed_loads() : 0;
    // The counter is a member so that command_index() can tell a host where the script stands, and
    // a new process can pass a position back as `first`.
    for (command_ = first; command_ < script.commands.size(); ++command_) {
        const Command& c = script.commands[command_];
        try {
            execute(c);
            honour_relaunch();
        } catch (const ScriptFailure& f) {
            *err_ << script.name << ":" << c.line << ": " << c.source << ": " << f.what()
                  << std::endl;
            return f.code;
        }
    }
    return 0;
}

}  // namespace slog
