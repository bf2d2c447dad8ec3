#pragma once
// The game as a player meets it in a window or a browser page: what the host's events mean (the
// focus, the background, menus by keys and pad, pointers and fingers, driving, tilt) and the
// interactive loop's clock. Plain data in, calls on the runtime and on a SessionPort out: no
// window system here, so the desktop and the browser host share every rule.
//
// As on a phone: losing the focus presses the level's pause button where the player could
// press it, and mutes the host until the focus returns; only minimising or hiding the window is
// the application's background (the app-open ad's trigger). In interactive play the game clock
// stands still while a full-screen ad covers the screen.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "host/window/menu_nav.h"
#include "host/window/scene_view.h"
#include "host/window/ui_input.h"
#include "host/window/window.h"

namespace slog {

class Runner;
class Runtime;

// What the session asks of the window or page it runs in.
struct SessionPort {
    virtual ~SessionPort() = default;
    // The host's own output, while another window has the focus; the game's volume is untouched.
    virtual void mute(bool muted) = 0;
    // Minimised or hidden: every voice holds where it is until the window is back.
    virtual void suspend_audio(bool suspended) = 0;
    // One of the host's own settings was pressed on the settings screen.
    virtual void host_setting(HostAction action) = 0;
};

class Session {
  public:
    // The longest a frame may advance the game: a stall or a debugger pauses it instead.
    static constexpr int64_t kMaxFrameUs = 100000;

    explicit Session(SessionPort& port);

    // ---- what is on screen
    // Lays out the frame for a w x h window: the scene's UI, the host's own settings, the
    // keyboard's focus ring. What input meets until the next lay-out.
    void lay_out(Runtime& rt, int w, int h);
    void set_host_shown(const HostShown& shown) { view_.set_host_shown(shown); }
    SceneView& view() { return view_; }
    std::span<const UiHit> hits() const { return view_.hits(); }
    MenuFocus& focus() { return focus_; }
    PointerInput& pointers() { return pointers_; }

    // ---- events
    // The window's focus and visibility, then menus, pointers and driving, from events since the
    // last handling; `dt` is the seconds they span (the tilt's lean).
    void handle(Runtime& rt, const gfx::InputEvents& ev, float dt);
    // The focus and the background alone (also what handle() does first).
    void window_state(Runtime& rt, const gfx::InputEvents& ev);
    // The held driving input (keys, pad, fingers, tilt) through the on-screen controls into the
    // runtime's input, and the pointer's state.
    void apply_drive(Runtime& rt, const gfx::InputEvents& ev, float dt);
    // Presses the button of a hit as a click would: a game button, a button of the SDK
    // stand-ins or one of the host's settings. False when it cannot be pressed.
    bool press(Runtime& rt, const UiHit& hit);
    // True once since the last call when a press reached an SDK stand-in's button (a script
    // then runs what it causes before its next line).
    bool take_ad_pressed() { return std::exchange(ad_pressed_, false); }

    // ---- the interactive loop
    // One pass of the interactive loop: events since the last pass and the wall time they took
    // (microseconds). Runs a game frame of that length (at most kMaxFrameUs), which draws
    // through the runner's after_frame; returns false when none ran: minimised (nothing to
    // draw) or behind a full-screen ad (the caller draws the ad). Input meets the layout of the
    // last frame drawn, laid out afresh when none was since the game last moved.
    bool play(Runner& runner, const gfx::InputEvents& ev, int64_t wall_us, int w, int h);

    bool minimised() const { return minimised_; }
    bool focused() const { return focused_; }
    // Controls held by a pointer or worked by a key, drawn pressed.
    std::span<const void* const> held();
    // A new run of the game: nothing of the old one is held, focused or cached.
    void forget_run();

  private:
    void menu_key(Runtime& rt, gfx::MenuKey k);
    // Presses hits()[i] and lays out again, so the next key meets what the press opened.
    void press_at(Runtime& rt, int i);

    SessionPort& port_;
    SceneView view_;
    PointerInput pointers_;
    MenuFocus focus_;
    std::vector<const void*> key_worked_, held_;
    float lean_ = 0;         // the arrows' stand-in for a tilt, -1..1
    float sensor_tilt_ = 0;  // degrees, as the orientation sensor last reported
    bool horn_held_ = false;
    bool focused_ = true, minimised_ = false;
    bool ad_pressed_ = false;
    int w_ = 0, h_ = 0;
    int64_t laid_out_frame_ = -1;  // the runtime's frame count at the last lay-out
    const Runtime* laid_out_rt_ = nullptr;
};

}  // namespace slog
