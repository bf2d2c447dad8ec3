#include "host/window/session.h"

#include <algorithm>

#include "host/runner.h"
#include "platform/ads/stand_ins.h"
#include "platform/engine/components.h"
#include "platform/kit/kit.h"

namespace slog {

namespace {

constexpr gfx::Rgba kRing{1.0f, 0.82f, 0.12f, 1};

}  // namespace

Session::Session(SessionPort& port) : port_(port) {}

void Session::lay_out(Runtime& rt, int w, int h) {
    w_ = w, h_ = h;
    view_.build(rt, w, h, held());
    focus_.update(view_.hits());
    if (focus_.ring_shown())
        if (int i = focus_.focused(view_.hits()); i >= 0) {
            float s = gfx::ui_scale(w, h);
            view_.add_outline(view_.hits()[i].rect, kRing, std::max(2.0f, 4 * s));
        }
    laid_out_frame_ = rt.frame_count();
    laid_out_rt_ = &rt;
}

std::span<const void* const> Session::held() {
    held_.assign(pointers_.held_keys().begin(), pointers_.held_keys().end());
    held_.insert(held_.end(), key_worked_.begin(), key_worked_.end());
    return held_;
}

void Session::forget_run() {
    view_.reset();
    pointers_.release_all();
    pointers_.take_frame();
    focus_.reset();
    key_worked_.clear();
    lean_ = 0;
    horn_held_ = false;
    laid_out_frame_ = -1;
    laid_out_rt_ = nullptr;
}

// ---- events ------------------------------------------------------------------------------

void Session::window_state(Runtime& rt, const gfx::InputEvents& ev) {
    if (ev.focus_lost && focused_) {
        focused_ = false;
        pointers_.release_all();
        port_.mute(true);
        // As the player would press it: only where it shows and takes a press, and with no
        // panel open (not during an intro, not on the complete panel, not paused already).
        if (int i = focus_pause_button(view_.hits()); i >= 0) press_at(rt, i);
    }
    if (ev.focus_gained && !focused_) {
        focused_ = true;
        port_.mute(false);
    }
    if (ev.background && !minimised_) {
        minimised_ = true;
        port_.suspend_audio(true);
        rt.app_pause(true);
    }
    if (ev.foreground && minimised_) {
        minimised_ = false;
        port_.suspend_audio(false);
        rt.app_pause(false);
    }
}

void Session::handle(Runtime& rt, const gfx::InputEvents& ev, float dt) {
    window_state(rt, ev);
    if (ev.pointer_used) focus_.hide_ring();
    if (ev.tilt) sensor_tilt_ = *ev.tilt;
    for (gfx::MenuKey k : ev.menu) menu_key(rt, k);
    bool horn = ev.horn();
    if (horn && !horn_held_) {
        int i = find_button(view_.hits(), kHornWords);
        if (i >= 0) press(rt, view_.hits()[i]);
    }
    horn_held_ = horn;
    for (const gfx::PointerEvent& pe : ev.pointer) {
        int hit = pointers_.handle(pe, view_.hits());
        if (hit >= 0) press(rt, view_.hits()[hit]);
        // A click on a button that is shown but locked: the button says why, if it can.
        if (int locked = pointers_.take_locked_click(); locked >= 0) {
            Object* o = view_.hits()[locked].object;
            if (o && !o->destroyed() && o->active())
                if (auto* b = o->get<Button>()) b->press_locked();
        }
    }
    apply_drive(rt, ev, dt);
}

void Session::menu_key(Runtime& rt, gfx::MenuKey k) {
    std::span<const UiHit> hits = view_.hits();
    using M = gfx::MenuKey;
    switch (k) {
        case M::Back:
            if (int i = back_button(hits); i >= 0) press_at(rt, i);
            return;
        case M::Start:
            if (int i = start_button(hits); i >= 0) press_at(rt, i);
            return;
        default:
            break;
    }
    // While driving the arrows steer and Space brakes; the focus is for screens and panels.
    if (driving(hits)) return;
    switch (k) {
        case M::Confirm:
            if (int i = focus_.confirm(hits); i >= 0) press_at(rt, i);
            return;
        case M::Up:
            return focus_.move(hits, NavDir::Up);
        case M::Down:
            return focus_.move(hits, NavDir::Down);
        case M::Left:
            return focus_.move(hits, NavDir::Left);
        case M::Right:
            return focus_.move(hits, NavDir::Right);
        default:
            return;
    }
}

void Session::press_at(Runtime& rt, int i) {
    press(rt, view_.hits()[i]);
    if (w_ > 0 && h_ > 0) lay_out(rt, w_, h_);
}

bool Session::press(Runtime& rt, const UiHit& hit) {
    switch (hit.ad_action) {
        case UiHit::AdAction::CloseAd:
            return ad_pressed_ = rt.ads_stand_in().close();
        case UiHit::AdAction::ConsentAccept:
            return ad_pressed_ = rt.consent_stand_in().accept();
        case UiHit::AdAction::ConsentClose:
            return ad_pressed_ = rt.consent_stand_in().close();
        case UiHit::AdAction::None:
            break;
    }
    Object* o = hit.object;
    if (!o || o->destroyed()) return false;
    auto* b = o->get<Button>();
    if (!b || !b->can_press()) return false;
    if (hit.host_action != HostAction::None) port_.host_setting(hit.host_action);
    b->press();
    return true;
}

// Keys and the pad work the on-screen controls, so they drive only while those show and can be
// reached: never during an intro, at the finish, paused or behind a panel.
void Session::apply_drive(Runtime& rt, const gfx::InputEvents& ev, float dt) {
    DriveInput wanted{ev.throttle(), ev.steer(), ev.braking()};
    bool gyro = control_mode(rt) == ControlMode::Gyro;
    // A desktop without an orientation sensor leans by the arrows; a reported tilt adds to it.
    lean_ = follow_tilt(lean_, gyro ? ev.steer() : 0.0f, dt);
    float tilt = std::clamp(lean_ + (gyro ? tilt_steer(sensor_tilt_) : 0.0f), -1.0f, 1.0f);
    key_worked_.clear();
    DriveInput keys = keys_through_controls(wanted, view_.hits(), gyro, tilt, &key_worked_);
    DriveInput touch = pointers_.controls(view_.hits());
    DriveInput d = combine_drive(keys, touch, false, 0);
    Input& in = rt.input();
    in.throttle = d.throttle;
    in.steer = d.steer;
    in.brake = d.brake;
    PointerInput::Frame f = pointers_.take_frame();
    in.pointer_held = f.held;
    in.pointer_down = in.pointer_down || f.down;
    in.pointer_up = in.pointer_up || f.up;
    in.mouse_x += f.mouse_x;
}

// ---- the interactive loop ----------------------------------------------------------------

bool Session::play(Runner& runner, const gfx::InputEvents& ev, int64_t wall_us, int w, int h) {
    Runtime& rt = runner.runtime();
    if (laid_out_rt_ != &rt || laid_out_frame_ != rt.frame_count()) lay_out(rt, w, h);
    window_state(rt, ev);
    // In the background the game stands still, as a phone app would.
    if (minimised_) return false;
    const int64_t dt = std::clamp<int64_t>(wall_us, 0, kMaxFrameUs);
    gfx::InputEvents rest = ev;
    rest.focus_lost = rest.focus_gained = rest.background = rest.foreground = false;
    handle(rt, rest, dt * 1e-6f);
    // A full-screen ad covers the game: as on a phone, the game is paused behind it. What the
    // stand-ins answer stays due in game time, and what the player does on the ad (its close,
    // a reward) arrives in order with the first frame after it closes.
    if (rt.ads_stand_in().on_screen()) return false;
    runner.frame(dt);
    return true;
}

}  // namespace slog
