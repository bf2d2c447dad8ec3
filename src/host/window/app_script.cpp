// Scripts in the window: the commands a person's hands would carry out go through SDL's event
// queue and the window's poll (clicks, keys, fingers, the pad, the tilt sensor, the window's
// focus and minimising), then through the same Session as a person's input.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "host/autopilot.h"
#include "host/window/app.h"
#include "host/window/key_pilot.h"
#include "host/window/scene_view_parts.h"
#include "platform/engine/components.h"
#include "platform/kit/kit.h"
#ifdef __EMSCRIPTEN__
#include "host/web/page.h"
#endif

namespace slog {

namespace {

// The fingers of `autopilot S touch`, high enough to leave a script's own the low numbers.
constexpr int kGasFinger = 8, kBrakeFinger = 9, kSteerFinger = 10;
// The wheel is held at this many positions each side of straight.
constexpr float kWheelSteps = 16;

void push_key(SDL_Scancode sc, bool down) {
    gfx::Window::push_key(sc, down);
}

// Whether the active scene has an on-screen driving control anywhere, shown or not.
bool has_drive_controls(Runtime& rt) {
    Scene* scene = rt.active_scene();
    if (!scene) return false;
    std::function<bool(const Object&)> has = [&](const Object& o) {
        const Value* ui = o.visual().find("ui");
        if (ui && ui->is_object() && sv::str(ui, "control")) return true;
        for (const Object* child : o.children())
            if (has(*child)) return true;
        return false;
    };
    for (const Object* root : scene->roots())
        if (has(*root)) return true;
    return false;
}

std::string at(float x, float y) {
    return " at (" + std::to_string(static_cast<int>(x)) + ", " +
           std::to_string(static_cast<int>(y)) + ")";
}

std::string box(const gfx::PixelRect& r) {
    auto i = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
    return "(" + i(r.x) + ", " + i(r.y) + ", " + i(r.w) + "x" + i(r.h) + ")";
}

// The route autopilot driven through the window for `seconds`: `start` takes its first want
// before the first frame, `hands` each frame's want and the frame's time and puts them into the
// window's input as a player's hands would. Nothing to drive is the script's error.
template <class Start, class Hands>
void drive_route(Runner& runner, Autopilot& ap, double seconds, Start start, Hands hands) {
    Runtime& rt = runner.runtime();
    bool driving = false;
    auto wanted = [&] {
        Input& in = rt.input();
        driving = ap.step(rt);
        return DriveInput{in.throttle, in.steer, in.brake};
    };
    DriveInput want = wanted();
    if (!driving && ap.state() != Autopilot::State::Arrived)
        throw ScriptFailure(2, ap.state() == Autopilot::State::NoVehicle
                                   ? "no active player vehicle to drive"
                                   : "the active scene has no active Route");
    start(want);
    int64_t last = runner.clock_us();
    bool fresh = true;
    runner.run_for(std::llround(seconds * 1e6), [&] {
        if (!fresh) want = wanted();
        fresh = false;
        if (!driving) return false;
        int64_t now = runner.clock_us();
        hands(want, (now - last) * 1e-6f);
        last = now;
        return true;
    });
}

}  // namespace

void App::forget_run() {
    // The old runtime goes without unloading its scenes: drop what it left playing and every
    // thing cached or held from it.
    host_.silence();
    session_.forget_run();
    fingers_.clear();
    pilot_brake_ = nullptr;
}

void App::after_frame_script(Runner& runner) {
    // The script owns the input: a person's clicks and keys are not mixed into it. What the
    // script holds (keys, the pad, fingers, a tilt) works the controls each frame.
    gfx::InputEvents ev = window_.poll();
    int64_t now = runner.clock_us();
    bool holds = script_keys_ || script_pad_ || script_tilt_ != 0 || session_.pointers().any_down();
    if (holds) session_.apply_drive(runner.runtime(), ev, (now - keys_at_) * 1e-6f);
    keys_at_ = now;
    // Every frame is laid out (clicks and keys meet this frame's screen), but a script's frames
    // are drawn once in kScriptDrawEvery: software GL would otherwise spend most of a window tour
    // drawing frames nobody looks at. Screenshots always draw.
    lay_out(runner.runtime());
    lift_pilot_brake(runner);
#ifdef __EMSCRIPTEN__
    web::yield_slice();  // the page's events and the driver's trace between frames
#endif
    if (kScriptDrawEvery > 0 && ++script_frames_ % kScriptDrawEvery == 0) {
        present();
        window_.swap();
    }
}

bool App::intercept(Runner& runner, const Command& c) {
    using Op = Command::Op;
    switch (c.op) {
        case Op::Press:
            click(runner, c);
            return true;
        case Op::Screenshot:
            screenshot(runner, c.target);
            return true;
        case Op::Drive:
            return drive_by_keys(runner, c);
        case Op::Key:
            key(runner, c);
            return true;
        case Op::WindowSize:
            resize(runner, c.width, c.height);
            return true;
        case Op::WindowFocus:
        case Op::WindowMinimise:
            window_event(runner, c);
            return true;
        case Op::PadButton:
        case Op::PadAxis:
            pad(runner, c);
            return true;
        case Op::Touch:
            touch(runner, c);
            return true;
        case Op::Tilt:
            tilt(runner, c);
            return true;
        case Op::Autopilot:
            // Keys reach the kit only through on-screen controls: a scene that has none at all
            // (the engine's demo field) is driven as headless, straight into the kit.
            if (!has_drive_controls(runner.runtime())) {
                if (c.hands == Command::Hands::Touch)
                    throw ScriptFailure(2,
                                        "autopilot by touch: the scene has no on-screen controls");
                return false;
            }
            switch (c.hands) {
                case Command::Hands::Pad:
                    autopilot_by_pad(runner, c.seconds);
                    break;
                case Command::Hands::Touch:
                    autopilot_by_touch(runner, c.seconds);
                    break;
                case Command::Hands::Keys:
                    autopilot_by_keys(runner, c.seconds);
                    break;
            }
            return true;
        default:
            return false;
    }
}

std::optional<std::string> App::window_check(const Runner& runner, const Condition& c) {
    if (c.kind == Condition::Kind::Layout) {
        std::string problem = layout_problem(runner);
        if (problem.empty()) return std::nullopt;
        return problem;
    }
    return focus_problem(runner, c.target);
}

void App::take_pushed(Runner& runner) {
    Runtime& rt = runner.runtime();
    gfx::InputEvents ev = window_.poll();
    session_.handle(rt, ev, 0);
    if (ev.resized) settle_size(-1, -1);
    // What a press on the SDK stand-ins causes runs before the next line, as for `sdk close`.
    if (session_.take_ad_pressed()) rt.run_posted();
    keys_at_ = runner.clock_us();
    draw(rt);  // the layout as the command left it, for a click or a screenshot next
    window_.swap();
}

// ---- clicks ------------------------------------------------------------------------------

// `press ad:AdClose` (or ad:ConsentAccept, ad:ConsentClose): a click on a button that the SDK
// stand-ins draw, through the same path as any other click.
void App::click_ad(Runner& runner, const std::string& name) {
    Runtime& rt = runner.runtime();
    lay_out(rt);
    auto hits = session_.hits();
    int i = -1;
    for (std::size_t k = 0; k < hits.size(); ++k)
        if (hits[k].ad_action != UiHit::AdAction::None && *hits[k].name == name)
            i = static_cast<int>(k);
    if (i < 0) throw ScriptFailure(2, "no ad button '" + name + "' on screen");
    const gfx::PixelRect& r = hits[i].rect;
    window_.push_click(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
    gfx::InputEvents ev = window_.poll();
    bool pressed = false;
    for (const gfx::PointerEvent& pe : ev.pointer) {
        int hit = session_.pointers().handle(pe, session_.hits());
        if (hit >= 0) pressed = session_.press(rt, session_.hits()[hit]) || pressed;
    }
    session_.pointers().take_frame();
    session_.focus().hide_ring();
    session_.take_ad_pressed();
    if (!pressed) throw ScriptFailure(2, "the click on ad button '" + name + "' pressed nothing");
    rt.run_posted();  // what it causes runs before the next line, as for `sdk close`
}

void App::click(Runner& runner, const Command& c) {
    if (c.target.starts_with("ad:")) return click_ad(runner, c.target.substr(3));
    Object& o = runner.resolve(c.target);
    auto* b = o.get<Button>();
    if (!b) throw ScriptFailure(2, o.path() + " has no Button");
    if (!o.active()) throw ScriptFailure(2, "button " + o.path() + " is not active");
    if (!b->interactable()) throw ScriptFailure(2, "button " + o.path() + " is not interactable");
    Runtime& rt = runner.runtime();
    lay_out(rt);  // the layout as it stands now
    auto rect = session_.view().rect_of(o);
    if (!rect || rect->w <= 0 || rect->h <= 0)
        throw ScriptFailure(2, "button " + o.path() + " is not on screen");
    float x = rect->x + rect->w * 0.5f, y = rect->y + rect->h * 0.5f;
    auto hits = session_.hits();
    int top = hit_test(hits, x, y);
    if (top < 0 || hits[top].object != &o)
        throw ScriptFailure(2, "a click" + at(x, y) + " on " + o.path() + " hits " +
                                   (top < 0            ? std::string("nothing pressable")
                                    : hits[top].object ? hits[top].object->path()
                                                       : "the ads SDK's " + *hits[top].name));
    window_.push_click(x, y);
    // The click goes the way a person's does: SDL's queue, the poll, the hit test, the button.
    // It is handled before the next frame, so the script's clock is untouched.
    gfx::InputEvents ev = window_.poll();
    bool pressed = false;
    for (const gfx::PointerEvent& pe : ev.pointer) {
        int hit = session_.pointers().handle(pe, session_.hits());
        if (hit >= 0) pressed = session_.press(rt, session_.hits()[hit]) || pressed;
    }
    if (ev.pointer_used) session_.focus().hide_ring();
    PointerInput::Frame f = session_.pointers().take_frame();
    Input& in = rt.input();
    in.pointer_down = in.pointer_down || f.down;
    in.pointer_up = in.pointer_up || f.up;
    if (!pressed)
        throw ScriptFailure(2, "the click" + at(x, y) + " on " + o.path() + " pressed nothing");
}

void App::screenshot(Runner& runner, const std::string& file) {
    draw(runner.runtime());
    std::string err;
    if (!window_.screenshot_png(file, &err)) throw ScriptFailure(2, "screenshot: " + err);
    window_.swap();
}

// ---- keys, the pad, fingers, the tilt, the window ---------------------------------------

// Full-stick `drive` commands go through the keyboard: arrow keys pushed into SDL's queue and
// read back by the poll, as a person holding them. Partial input has no key and is fed straight
// in by the runner.
bool App::drive_by_keys(Runner& runner, const Command& c) {
    auto whole = [](double v) { return v == -1 || v == 0 || v == 1; };
    if (!whole(c.throttle) || !whole(c.steer)) return false;
    std::vector<SDL_Scancode> keys;
    if (c.throttle > 0) keys.push_back(SDL_SCANCODE_UP);
    if (c.throttle < 0) keys.push_back(SDL_SCANCODE_DOWN);
    if (c.steer > 0) keys.push_back(SDL_SCANCODE_RIGHT);
    if (c.steer < 0) keys.push_back(SDL_SCANCODE_LEFT);
    for (SDL_Scancode k : keys) push_key(k, true);
    int64_t last = runner.clock_us();
    runner.run_for(std::llround(c.seconds * 1e6), [&] {
        gfx::InputEvents ev = window_.poll();
        int64_t now = runner.clock_us();
        session_.apply_drive(runner.runtime(), ev, (now - last) * 1e-6f);
        last = now;
        return true;
    });
    for (SDL_Scancode k : keys) push_key(k, false);
    gfx::InputEvents ev = window_.poll();
    session_.apply_drive(runner.runtime(), ev, 1e3f);  // the lean comes back to level too
    return true;
}

// `key down|up KEY`: a real key event, read back by the poll and handled as a person's key: the
// menus' focus, Esc, F11, H, and the driving keys through the controls.
void App::key(Runner& runner, const Command& c) {
    SDL_Scancode sc = SDL_GetScancodeFromName(c.target.c_str());
    if (sc == SDL_SCANCODE_UNKNOWN) throw ScriptFailure(2, "unknown key '" + c.target + "'");
    lay_out(runner.runtime());  // the screen as it stands after the last command
    push_key(sc, c.on);
    gfx::InputEvents peek = window_.poll();
    const gfx::KeyState& k = peek.keys;
    script_keys_ = k.up || k.down || k.left || k.right || k.brake;
    // Handled as take_pushed() would, with the events already polled.
    Runtime& rt = runner.runtime();
    session_.handle(rt, peek, 0);
    if (peek.resized) settle_size(-1, -1);
    if (session_.take_ad_pressed()) rt.run_posted();
    keys_at_ = runner.clock_us();
    draw(rt);
    window_.swap();
}

// `window focus off|on`, `window minimise|restore`: what the window system sends.
void App::window_event(Runner& runner, const Command& c) {
    lay_out(runner.runtime());
    if (c.op == Command::Op::WindowFocus)
        window_.push_focus(c.on);
    else
        window_.push_minimised(c.on);
    take_pushed(runner);
}

// `pad down|up BUTTON`, `pad axis AXIS VALUE`: a connected pad's report, through SDL's own
// controller events.
void App::pad(Runner& runner, const Command& c) {
    lay_out(runner.runtime());
    std::string err;
    bool ok = c.op == Command::Op::PadButton
                  ? window_.set_virtual_pad_button(c.target, c.on, &err)
                  : window_.set_virtual_pad_axis(c.target, static_cast<float>(c.dx), &err);
    if (!ok) throw ScriptFailure(2, "pad: " + err);
    take_pushed(runner);
    gfx::InputEvents now = window_.poll();
    const gfx::Gamepad& p = now.pad;
    script_pad_ = p.held != 0 || p.left_x != 0 || p.left_y != 0 || p.right_x != 0 ||
                  p.right_y != 0 || p.trigger_left != 0 || p.trigger_right != 0;
}

gfx::PixelRect App::on_screen_rect(Runner& runner, const std::string& target, const char* what) {
    if (target.starts_with("ad:")) {
        // A button the SDK stand-ins draw (the full-screen ad's close, the consent form's).
        lay_out(runner.runtime());
        for (const UiHit& h : session_.hits())
            if (h.ad_action != UiHit::AdAction::None && *h.name == target.substr(3) &&
                h.rect.w > 0 && h.rect.h > 0)
                return h.rect;
        throw ScriptFailure(2, std::string(what) + " " + target + " is not on screen");
    }
    Object& o = runner.resolve(target);
    lay_out(runner.runtime());
    auto rect = session_.view().rect_of(o);
    if (!rect || rect->w <= 0 || rect->h <= 0)
        throw ScriptFailure(2, std::string(what) + " " + o.path() + " is not on screen");
    return *rect;
}

// `touch down ID TARGET` / `touch up ID`: a finger on the middle of TARGET, held until lifted;
// the on-screen controls take fingers as they take the mouse, several at once.
void App::touch(Runner& runner, const Command& c) {
    const int id = *c.arg;
    auto it = fingers_.find(id);
    if (c.on) {
        if (it != fingers_.end())
            throw ScriptFailure(2, "finger " + std::to_string(id) + " is down already");
        gfx::PixelRect r = on_screen_rect(runner, c.target, "the touch target");
        float x = r.x + r.w * 0.5f, y = r.y + r.h * 0.5f;
        fingers_[id] = {x, y};
        window_.push_finger(id, true, x, y);
    } else {
        if (it == fingers_.end())
            throw ScriptFailure(2, "finger " + std::to_string(id) + " is not down");
        lay_out(runner.runtime());
        window_.push_finger(id, false, it->second.first, it->second.second);
        fingers_.erase(it);
    }
    take_pushed(runner);
}

// `tilt DEGREES`: the orientation sensor's report of the device held at that tilt.
void App::tilt(Runner& runner, const Command& c) {
    lay_out(runner.runtime());
    window_.push_tilt(static_cast<float>(c.dx));
    script_tilt_ = static_cast<float>(c.dx);
    take_pushed(runner);
}

// ---- what only the window can check -----------------------------------------------------

std::string App::layout_problem(const Runner& runner) {
    int w = 0, h = 0;
    window_.size(&w, &h);
    lay_out(runner.runtime());
    // Every pressable button and control, every text and every readout inside the window and
    // under no other visible UI element or banner.
    auto covers = session_.view().covered_items();
    if (covers.empty()) return {};
    const UiCover& c = covers.front();
    std::string what = c.item->path() + " " + box(c.rect);
    if (c.by) return what + " covered by " + c.by->path() + " " + box(c.other);
    if (c.ad) return what + " covered by the ads SDK's " + *c.ad + " " + box(c.other);
    return what + " outside the " + std::to_string(w) + "x" + std::to_string(h) + " window";
}

std::optional<std::string> App::focus_problem(const Runner& runner, const std::string& target) {
    lay_out(runner.runtime());
    auto hits = session_.hits();
    int i = session_.focus().focused(hits);
    auto name = [&](int k) {
        if (k < 0) return std::string("no focus");
        const UiHit& h = hits[k];
        return "the focus on " + (h.object ? h.object->path() : "ad:" + *h.name);
    };
    if (target.starts_with("ad:")) {
        if (i >= 0 && !hits[i].object && *hits[i].name == target.substr(3)) return std::nullopt;
        return name(i);
    }
    Object& o = runner.resolve(target);
    if (i >= 0 && hits[i].object == &o) return std::nullopt;
    return name(i);
}

// `window size W H`: the window is resized as a person dragging its border would, and the next
// frame is laid out for the new drawable size.
void App::resize(Runner& runner, int w, int h) {
    if (window_.fullscreen()) window_.set_fullscreen(false);
    window_.set_size(w, h);
    if (!settle_size(w, h))
        throw ScriptFailure(
            2, "the window did not take the size " + std::to_string(w) + "x" + std::to_string(h));
    draw(runner.runtime());
    window_.swap();
}

// Polls until the window reports the size asked for (-1: any change the system makes), as a
// window manager may take a moment. False when it never does.
bool App::settle_size(int w, int h) {
#ifdef __EMSCRIPTEN__
    // A page hears of its new size in its next rendering step, which a loaded browser puts off
    // past any fixed number of yields: a time limit instead.
    const double until = web::now_ms() + 5000;
#endif
    for (int i = 0;; ++i) {
        window_.poll();
        int ww = 0, wh = 0;
        window_.window_size(&ww, &wh);
        if (w < 0 || (ww == w && wh == h)) return true;
#ifdef __EMSCRIPTEN__
        if (web::now_ms() > until) return false;
        web::yield_now();
#else
        if (i == 99) return false;
        SDL_Delay(10);
#endif
    }
}

// `autopilot S pad`: what the route autopilot wants becomes the pad's stick, triggers and X
// (the brake), reported by the virtual pad through SDL's controller events, as a player's thumbs
// would move them; the pad's dead zones apply as they do to a player's.
void App::autopilot_by_pad(Runner& runner, double seconds) {
    Autopilot ap;
    struct Hands {
        float stick = 0, gas = 0, reverse = 0;
        bool brake = false;
    } held;
    std::string err;
    auto move = [&](const Hands& h, bool all) {
        bool ok = true;
        if (all || h.stick != held.stick)
            ok = ok && window_.set_virtual_pad_axis("leftx", h.stick, &err);
        if (all || h.gas != held.gas)
            ok = ok && window_.set_virtual_pad_axis("righttrigger", h.gas, &err);
        if (all || h.reverse != held.reverse)
            ok = ok && window_.set_virtual_pad_axis("lefttrigger", h.reverse, &err);
        if (all || h.brake != held.brake)
            ok = ok && window_.set_virtual_pad_button("x", h.brake, &err);
        if (!ok) throw ScriptFailure(2, "autopilot: " + err);
        held = h;
    };
    auto hands_for = [](const DriveInput& w) {
        return Hands{std::clamp(w.steer, -1.0f, 1.0f), std::max(0.0f, w.throttle),
                     std::max(0.0f, -w.throttle), w.brake};
    };
    drive_route(
        runner, ap, seconds, [&](const DriveInput& w) { move(hands_for(w), true); },
        [&](const DriveInput& w, float dt) {
            move(hands_for(w), false);
            gfx::InputEvents ev = window_.poll();
            session_.apply_drive(runner.runtime(), ev, dt);
        });
    // At the route's end the truck is held on the brake, as the headless autopilot leaves it.
    Hands end;
    end.brake = ap.state() == Autopilot::State::Arrived;
    move(end, false);
    gfx::InputEvents ev = window_.poll();
    session_.apply_drive(runner.runtime(), ev, 0);
    script_pad_ = end.brake;
    keys_at_ = runner.clock_us();
}

// `autopilot S touch`: what the route autopilot wants becomes fingers on the on-screen
// controls, put down, slid and lifted through the same path as `touch`: one on Gas, one on Brake,
// and one on the arrow it steers by (held while the front wheels are short of the wanted angle,
// as the keys are) or on the wheel where the wanted steer is. Controls that do not show are not
// touched; a finger whose control goes lifts.
void App::autopilot_by_touch(Runner& runner, double seconds) {
    Runtime& rt = runner.runtime();
    if (control_mode(rt) == ControlMode::Gyro)
        throw ScriptFailure(2, "autopilot by touch: Gyro mode shows no steering control to touch");
    for (int id : {kGasFinger, kBrakeFinger, kSteerFinger})
        if (fingers_.count(id))
            throw ScriptFailure(2, "autopilot by touch works fingers " +
                                       std::to_string(kGasFinger) + " to " +
                                       std::to_string(kSteerFinger) + ", and finger " +
                                       std::to_string(id) + " is down");
    Autopilot ap;
    KeyPilot pilot;
    struct Finger {
        bool down = false;
        const void* on = nullptr;  // the control's key
        float x = 0, y = 0;
    };
    Finger gas, brake, steer;
    std::vector<gfx::FingerChange> changes;
    auto place = [&](int id, Finger& f, const Finger& want) {
        using K = gfx::FingerChange::Kind;
        if (f.down && (!want.down || want.on != f.on)) {
            changes.push_back({id, K::Up, f.x, f.y});
            fingers_.erase(id);
            f = {};
        }
        if (!want.down) return;
        if (!f.down)
            changes.push_back({id, K::Down, want.x, want.y});
        else if (want.x != f.x || want.y != f.y)
            changes.push_back({id, K::Move, want.x, want.y});
        else
            return;
        f = want;
        fingers_[id] = {want.x, want.y};
    };
    auto on = [&](int i) {
        if (i < 0) return Finger{};
        const UiHit& h = session_.hits()[i];
        return Finger{true, h.key, h.rect.x + h.rect.w * 0.5f, h.rect.y + h.rect.h * 0.5f};
    };
    auto touch_now = [&](float dt) {
        window_.push_fingers(changes);
        changes.clear();
        gfx::InputEvents ev = window_.poll();
        session_.handle(runner.runtime(), ev, dt);
    };
    drive_route(
        runner, ap, seconds, [](const DriveInput&) {},
        [&](const DriveInput& want, float dt) {
            const ShownControls shown = shown_controls(session_.hits());
            place(kGasFinger, gas, want.throttle > 0.5f ? on(shown.gas) : Finger{});
            int stop = want.brake ? (shown.handbrake >= 0 ? shown.handbrake : shown.brake)
                       : want.throttle < -0.5f ? shown.brake
                                               : -1;
            place(kBrakeFinger, brake, on(stop));
            Finger wheel_at;
            if (shown.left >= 0 || shown.right >= 0) {
                auto* vc = ap.vehicle() ? ap.vehicle()->get<VehicleController>() : nullptr;
                ArrowKeys k = pilot.next(want, vc ? vc->steer_share() : 0.0f);
                wheel_at = on(k.left ? shown.left : k.right ? shown.right : -1);
            } else if (shown.wheel >= 0) {
                // Held where the wanted steer is, in steps, so the finger slides only when the
                // wanted angle has moved; never quite at the rim, so a finger put down is on it.
                wheel_at = on(shown.wheel);
                const gfx::PixelRect& r = session_.hits()[shown.wheel].rect;
                float half = std::max(1.0f, r.w * 0.5f);
                float s =
                    std::round(std::clamp(want.steer, -1.0f, 1.0f) * kWheelSteps) / kWheelSteps;
                s = std::clamp(s, -(half - 1) / half, (half - 1) / half);
                wheel_at.x = r.x + half + s * half;
            }
            place(kSteerFinger, steer, wheel_at);
            touch_now(dt);
        });
    // At the route's end the truck is held on the brake, as the headless autopilot leaves it:
    // that finger stays down until the script lifts it or the brake goes from the screen.
    const ShownControls shown = shown_controls(session_.hits());
    place(kGasFinger, gas, {});
    place(kSteerFinger, steer, {});
    place(kBrakeFinger, brake,
          ap.state() == Autopilot::State::Arrived ? on(shown.brake) : Finger{});
    touch_now(0);
    pilot_brake_ = brake.on;
    keys_at_ = runner.clock_us();
}

// The brake finger `autopilot S touch` left down lifts once its control is gone (a panel over
// it, another scene), as a player's would.
void App::lift_pilot_brake(Runner& runner) {
    if (!pilot_brake_) return;
    auto it = fingers_.find(kBrakeFinger);
    if (it == fingers_.end()) {  // the script lifted it
        pilot_brake_ = nullptr;
        return;
    }
    const ShownControls shown = shown_controls(session_.hits());
    if (shown.brake >= 0 && session_.hits()[shown.brake].key == pilot_brake_) return;
    window_.push_fingers(
        {{kBrakeFinger, gfx::FingerChange::Kind::Up, it->second.first, it->second.second}});
    fingers_.erase(it);
    pilot_brake_ = nullptr;
    gfx::InputEvents ev = window_.poll();
    session_.handle(runner.runtime(), ev, 0);
}

// The route autopilot in the window: what it wants becomes arrow keys (and Space) held and
// released through SDL's queue, which reach the kit through the on-screen controls.
void App::autopilot_by_keys(Runner& runner, double seconds) {
    Autopilot ap;
    KeyPilot pilot;
    // Start from the keys held now (a `key down` before), so each change is a real edge.
    const gfx::KeyState now = window_.poll().keys;
    ArrowKeys held{now.up, now.down, now.left, now.right, now.brake};
    auto set_keys = [&](const ArrowKeys& k) {
        const std::pair<bool ArrowKeys::*, SDL_Scancode> map[] = {
            {&ArrowKeys::up, SDL_SCANCODE_UP},
            {&ArrowKeys::down, SDL_SCANCODE_DOWN},
            {&ArrowKeys::left, SDL_SCANCODE_LEFT},
            {&ArrowKeys::right, SDL_SCANCODE_RIGHT},
            {&ArrowKeys::brake, SDL_SCANCODE_SPACE}};
        for (auto [field, sc] : map)
            if (k.*field != held.*field) push_key(sc, k.*field);
        held = k;
    };
    drive_route(
        runner, ap, seconds, [](const DriveInput&) {},
        [&](const DriveInput& want, float dt) {
            auto* vc = ap.vehicle() ? ap.vehicle()->get<VehicleController>() : nullptr;
            set_keys(pilot.next(want, vc ? vc->steer_share() : 0.0f));
            gfx::InputEvents ev = window_.poll();
            session_.apply_drive(runner.runtime(), ev, dt);
        });
    // At the route's end the truck is held on the brake, as the headless autopilot leaves it.
    ArrowKeys end;
    end.brake = ap.state() == Autopilot::State::Arrived;
    set_keys(end);
    gfx::InputEvents ev = window_.poll();
    session_.apply_drive(runner.runtime(), ev, 0);
    script_keys_ = end.brake;
    keys_at_ = runner.clock_us();
}

}  // namespace slog
