// Input goes through SDL's real event queue: events are pushed the way a device would deliver
// them and read back through Window::poll().
#include <gtest/gtest.h>

#include <SDL.h>

#include "host/window/window.h"

namespace slog::gfx {
namespace {

// Feeds made-up events to one hidden window and checks what poll() turns them into. Events enter
// either as hand-built SDL events or through the window's own push functions, and the next poll()
// gathers them into one InputEvents. Some of that lasts from poll to poll, such as held keys and
// pad buttons, while pointer events, menu keys and lifecycle flags are reported once. The tests
// share the window, so whatever one leaves held would reach the next; that is why several end by
// releasing keys or lifting fingers.
class Input : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        window_ = new Window;
        WindowOptions o;
        // The touch test counts on this size: a finger at 0.25, 0.5 must land on pixel 100, 150.
        o.width = 400, o.height = 300, o.hidden = true, o.vsync = false, o.msaa = 0;
        // On failure the null pointer is the signal to SetUp, and error_ keeps the reason for its
        // skip message.
        if (!window_->open(o, &error_)) {
            delete window_;
            window_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the bodies use window_ without
        // checking it.
        if (!window_) GTEST_SKIP() << "no offscreen window: " << error_;
        // This empties the queue only; a key that an earlier test left down would still be held.
        window_->poll();  // start from an empty queue
    }

    // Both the scancode and the layout's key symbol are filled in, as for a real key press. SDL
    // copies the event into its queue, so the local may go out of scope.
    static void push_key(SDL_Scancode sc, bool down, bool repeat = false) {
        SDL_Event e{};
        e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        SDL_PushEvent(&e);
    }
    // Positions are fractions of the window from 0 to 1, as SDL reports touches. The id is SDL's
    // own finger id, not the slot that poll() hands out.
    static void push_finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.tfinger.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    // A window event of this window, or of another one (`other`).
    static void push_window(Uint8 what, bool other = false) {
        SDL_Event e{};
        e.window.type = SDL_WINDOWEVENT;
        e.window.event = what;
        // The window is found through the current GL context, so that context must belong to
        // window_. Adding 1000 gives an id that cannot be this window's.
        e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow()) + (other ? 1000 : 0);
        SDL_PushEvent(&e);
    }

    // Owned by the suite: made in SetUpTestSuite, deleted in TearDownTestSuite, and null if
    // opening failed.
    static Window* window_;
    static std::string error_;
};
Window* Input::window_ = nullptr;
std::string Input::error_;

TEST_F(Input, PushedClickArrivesAsMoveDownUpAtThatPixel) {
    window_->push_click(123, 45);
    InputEvents ev = window_->poll();
    ASSERT_EQ(ev.pointer.size(), 3u);
    const PointerEvent::Kind want[] = {PointerEvent::Kind::Move, PointerEvent::Kind::Down,
                                       PointerEvent::Kind::Up};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ev.pointer[i].kind, want[i]);
        EXPECT_NEAR(ev.pointer[i].x, 123, 1);
        EXPECT_NEAR(ev.pointer[i].y, 45, 1);
        // The mouse is pointer 0; touches get slots from 1 upwards.
        EXPECT_EQ(ev.pointer[i].id, 0);
    }
    EXPECT_EQ(ev.width, 400);
    EXPECT_EQ(ev.height, 300);
    EXPECT_TRUE(window_->poll().pointer.empty()) << "consumed";
}

TEST_F(Input, TouchesUseWindowPixelsAndStableSlots) {
    // Finger 77 takes slot 1 and 78 takes slot 2. Lifting 77 frees slot 1, which 79 then gets
    // while 78 is still down. That makes five pointer events; the unknown finger and the mouse
    // copy add none.
    push_finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f);
    push_finger(SDL_FINGERDOWN, 78, 1.0f, 0.0f);
    push_finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f);
    push_finger(SDL_FINGERUP, 77, 0.5f, 0.5f);
    push_finger(SDL_FINGERDOWN, 79, 0.1f, 0.1f);  // reuses the freed slot
    push_finger(SDL_FINGERUP, 1234, 0.1f, 0.1f);  // never went down: dropped
    // SDL's mouse copy of a touch must not double the tap.
    SDL_Event copy{};
    copy.button.type = SDL_MOUSEBUTTONDOWN;
    copy.button.which = SDL_TOUCH_MOUSEID;
    copy.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&copy);

    InputEvents ev = window_->poll();
    ASSERT_EQ(ev.pointer.size(), 5u);
    EXPECT_EQ(ev.pointer[0].kind, PointerEvent::Kind::Down);
    EXPECT_FLOAT_EQ(ev.pointer[0].x, 100);
    EXPECT_FLOAT_EQ(ev.pointer[0].y, 150);
    EXPECT_EQ(ev.pointer[0].id, 1);
    EXPECT_EQ(ev.pointer[1].id, 2);
    // 1.0 times 400 is 400, one past the last pixel column: the right edge is not clamped.
    EXPECT_FLOAT_EQ(ev.pointer[1].x, 400);
    EXPECT_EQ(ev.pointer[2].kind, PointerEvent::Kind::Move);
    EXPECT_EQ(ev.pointer[2].id, 1);
    EXPECT_EQ(ev.pointer[3].kind, PointerEvent::Kind::Up);
    EXPECT_EQ(ev.pointer[4].id, 1);
    // Fingers 78 and 79 are still down; lifting them frees their slots for the tests that share
    // this window.
    push_finger(SDL_FINGERUP, 78, 0, 0);
    push_finger(SDL_FINGERUP, 79, 0, 0);
    window_->poll();
}

TEST_F(Input, DrivingKeysAreHeldUntilReleased) {
    push_key(SDL_SCANCODE_W, true);
    push_key(SDL_SCANCODE_LEFT, true);
    push_key(SDL_SCANCODE_SPACE, true);
    push_key(SDL_SCANCODE_H, true);
    InputEvents ev = window_->poll();
    EXPECT_TRUE(ev.keys.up);
    EXPECT_TRUE(ev.keys.left);
    EXPECT_TRUE(ev.braking());
    EXPECT_TRUE(ev.horn());
    EXPECT_FLOAT_EQ(ev.throttle(), 1);
    // Left is negative steering, as reverse is negative throttle below.
    EXPECT_FLOAT_EQ(ev.steer(), -1);
    ev = window_->poll();  // nothing new: still held
    EXPECT_TRUE(ev.keys.up);
    // The release and the new press arrive in one poll: W must be gone and S in force, while Left
    // stays held from before.
    push_key(SDL_SCANCODE_W, false);
    push_key(SDL_SCANCODE_S, true);
    ev = window_->poll();
    EXPECT_FLOAT_EQ(ev.throttle(), -1);
    EXPECT_TRUE(ev.keys.left);

    // Focus loss drops everything held: the key-ups happen in another window.
    push_window(SDL_WINDOWEVENT_FOCUS_LOST);
    ev = window_->poll();
    EXPECT_TRUE(ev.focus_lost);
    // S, Left, Space and H were down and never get a key-up here, so only the focus loss can have
    // cleared them.
    EXPECT_FALSE(ev.keys.down || ev.keys.left || ev.keys.brake || ev.keys.horn);
}

TEST_F(Input, MenuKeysInArrivalOrderBackAndConfirmOncePerPressArrowsRepeat) {
    push_key(SDL_SCANCODE_ESCAPE, true);
    push_key(SDL_SCANCODE_ESCAPE, true, /*repeat=*/true);
    push_key(SDL_SCANCODE_DOWN, true);
    push_key(SDL_SCANCODE_DOWN, true, /*repeat=*/true);  // a held arrow moves on
    push_key(SDL_SCANCODE_RETURN, true);
    push_key(SDL_SCANCODE_RETURN, true, /*repeat=*/true);
    push_key(SDL_SCANCODE_SPACE, true);
    push_key(SDL_SCANCODE_BACKSPACE, true);
    push_key(SDL_SCANCODE_W, true);  // drives, but moves no focus
    InputEvents ev = window_->poll();
    using M = MenuKey;
    // Escape gives one Back and its repeat nothing; Down gives two moves; Return gives one Confirm
    // and its repeat nothing; Space gives the second Confirm and Backspace the last Back. W adds
    // no entry.
    EXPECT_EQ(ev.menu,
              (std::vector<M>{M::Back, M::Down, M::Down, M::Confirm, M::Confirm, M::Back}));
    EXPECT_TRUE(ev.keys.brake) << "Space still brakes";
    for (SDL_Scancode k : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN,
                           SDL_SCANCODE_SPACE, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_W})
        push_key(k, false);
    EXPECT_TRUE(window_->poll().menu.empty()) << "releases press nothing";
}

TEST_F(Input, TheWindowsOwnPushesArriveAsASystemWouldSendThem) {
    window_->push_focus(false);
    window_->push_minimised(true);
    InputEvents ev = window_->poll();
    EXPECT_TRUE(ev.focus_lost);
    EXPECT_TRUE(ev.background);
    // The flags mark a change of state, not the state itself, so a second minimise reports
    // nothing.
    window_->push_minimised(true);  // already in the background
    EXPECT_FALSE(window_->poll().background);
    window_->push_minimised(false);
    window_->push_focus(true);
    ev = window_->poll();
    EXPECT_TRUE(ev.foreground);
    EXPECT_TRUE(ev.focus_gained);
    push_window(SDL_WINDOWEVENT_HIDDEN);  // hidden is the background too
    EXPECT_TRUE(window_->poll().background);
    push_window(SDL_WINDOWEVENT_SHOWN);
    EXPECT_TRUE(window_->poll().foreground);

    for (float deg : {-25.0f, 0.0f, 12.5f, 90.0f}) {
        window_->push_tilt(deg);
        ev = window_->poll();
        // Presence is checked before the value, so a level 0 degrees still counts as a reading,
        // unlike the empty result after the loop.
        ASSERT_TRUE(ev.tilt) << deg;
        EXPECT_NEAR(*ev.tilt, deg, 1e-3) << deg;
    }
    EXPECT_FALSE(window_->poll().tilt) << "no report, no reading";

    // Motion with the pointer standing still on the screen (the window appeared under it) is
    // no use of the mouse; moving it, or a click, is.
    SDL_Event motion{};
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 30;
    SDL_PushEvent(&motion);
    window_->poll();  // wherever the pointer was before, it is at 30 now
    SDL_PushEvent(&motion);
    ev = window_->poll();
    // The motion is still delivered as a pointer event; only pointer_used stays false.
    ASSERT_EQ(ev.pointer.size(), 1u);
    EXPECT_FALSE(ev.pointer_used);
    // Only the position changes; the relative motion in the event stays zero. Use must therefore
    // be judged by comparing x with the last known 30, not by the event's own delta.
    motion.motion.x = 31;
    SDL_PushEvent(&motion);
    EXPECT_TRUE(window_->poll().pointer_used);
    window_->push_click(30, 30);
    EXPECT_TRUE(window_->poll().pointer_used);

    int w = 0, h = 0;
    window_->size(&w, &h);
    // The window's push_finger takes pixels, unlike the fixture's function of the same name, which
    // takes fractions.
    window_->push_finger(7, true, w * 0.25f, h * 0.5f);
    window_->push_finger(9, true, w * 0.75f, h * 0.5f);
    window_->push_finger(7, false, w * 0.25f, h * 0.5f);
    ev = window_->poll();
    ASSERT_EQ(ev.pointer.size(), 3u);
    EXPECT_TRUE(ev.pointer_used);
    EXPECT_NE(ev.pointer[0].id, ev.pointer[1].id);
    EXPECT_EQ(ev.pointer[2].id, ev.pointer[0].id);
    EXPECT_NEAR(ev.pointer[1].x, w * 0.75f, 1);
    // Finger 9 is still down from above and would otherwise keep its slot.
    window_->push_finger(9, false, 0, 0);
    window_->poll();
    // A finger sliding, in one report.
    using K = FingerChange::Kind;
    // All three changes belong to one finger and arrive in one call; they must come out as three
    // events in the same order and slot, with none merged.
    window_->push_fingers({{5, K::Down, w * 0.25f, h * 0.5f},
                           {5, K::Move, w * 0.5f, h * 0.5f},
                           {5, K::Up, w * 0.5f, h * 0.5f}});
    ev = window_->poll();
    ASSERT_EQ(ev.pointer.size(), 3u);
    EXPECT_EQ(ev.pointer[1].kind, PointerEvent::Kind::Move);
    EXPECT_NEAR(ev.pointer[1].x, w * 0.5f, 1);
    EXPECT_EQ(ev.pointer[2].kind, PointerEvent::Kind::Up);
    EXPECT_EQ(ev.pointer[2].id, ev.pointer[0].id);
}

TEST_F(Input, LifecycleEventsMapToAppStates) {
    push_window(SDL_WINDOWEVENT_MINIMIZED);
    InputEvents ev = window_->poll();
    EXPECT_TRUE(ev.background);
    EXPECT_FALSE(ev.foreground);
    push_window(SDL_WINDOWEVENT_RESTORED);
    push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
    ev = window_->poll();
    EXPECT_TRUE(ev.foreground);
    EXPECT_TRUE(ev.focus_gained);
    push_window(SDL_WINDOWEVENT_RESTORED);  // un-maximise is not a return from background
    EXPECT_FALSE(window_->poll().foreground);
    // A window that open() made and destroyed on a failed attempt may still report its hiding.
    push_window(SDL_WINDOWEVENT_HIDDEN, true);
    push_window(SDL_WINDOWEVENT_FOCUS_LOST, true);
    ev = window_->poll();
    EXPECT_FALSE(ev.background);
    EXPECT_FALSE(ev.focus_lost);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_TRUE(window_->poll().quit);
}

TEST_F(Input, GamepadIsOpenedWhenAddedAndReadsSticksTriggersButtons) {
    // The hidden test window never has keyboard focus, and SDL drops pad input for unfocused
    // windows unless told otherwise.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // One bit for each axis: with 6 axes, (1 << 6) - 1 is 0x3F, bits 0 to 5. The button mask is
    // built the same way.
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.name = "test pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
    // This is the test's own handle, needed to set axes and buttons. The window must open the pad
    // for itself when the next poll sees it added.
    SDL_Joystick* joy = SDL_JoystickOpen(index);
    ASSERT_NE(joy, nullptr);

    InputEvents ev = window_->poll();
    ASSERT_TRUE(ev.pad.connected);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, 3000);  // inside the dead zone
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    ev = window_->poll();
    EXPECT_FLOAT_EQ(ev.pad.left_x, 1);
    EXPECT_FLOAT_EQ(ev.pad.left_y, 0);
    EXPECT_FLOAT_EQ(ev.pad.trigger_right, 1);
    EXPECT_TRUE(ev.pad.held & kPadA);
    EXPECT_TRUE(ev.pad.pressed & kPadA);
    // The stick was set before A, yet Confirm comes first: button presses are listed ahead of
    // stick moves.
    EXPECT_EQ(ev.menu, (std::vector<MenuKey>{MenuKey::Confirm, MenuKey::Right}));  // the stick
    EXPECT_FLOAT_EQ(ev.throttle(), 1);
    EXPECT_FLOAT_EQ(ev.steer(), 1);
    // Nothing has changed since the last poll. A stays held without counting as pressed again, and
    // the stick, still fully right, gives no second Right.
    ev = window_->poll();
    EXPECT_TRUE(ev.pad.held & kPadA);
    EXPECT_FALSE(ev.pad.pressed & kPadA) << "pressed only on the poll it went down";
    EXPECT_TRUE(ev.menu.empty());
    // The stick moves a menu's focus once per push, the D-pad once per press.
    using M = MenuKey;
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 0);
    // Negative Y is up on the stick.
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
    EXPECT_EQ(window_->poll().menu, (std::vector<M>{M::Start, M::Up}));
    // About half way, as -16000 / 32768 is -0.49, which is no new push. The stick is then centred
    // and polled before the next full push, and that one gives Up again.
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, -16000);  // between the marks
    EXPECT_TRUE(window_->poll().menu.empty());
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, 0);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
    // The D-pad was set first, yet B's Back leads, because B has the lower button number. A and
    // Start are still held and add nothing.
    EXPECT_EQ(window_->poll().menu, (std::vector<M>{M::Back, M::Right}));  // in button order
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    EXPECT_EQ(window_->poll().menu, std::vector<M>{M::Up});

    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(index);
    // The right trigger was never let go, so a throttle of 0 shows that a removed pad's last
    // readings are dropped with it.
    ev = window_->poll();
    EXPECT_FALSE(ev.pad.connected);
    EXPECT_FLOAT_EQ(ev.throttle(), 0);
}

// The script's pad: SDL's names, a virtual controller that becomes the window's pad.
TEST_F(Input, AVirtualPadByNamesTakesThePadsPlace) {
    std::string err;
    // The first use decides whether virtual pads work here at all, so failing skips the test;
    // after that, a failure is a real one.
    if (!window_->set_virtual_pad_axis("righttrigger", 1, &err))
        GTEST_SKIP() << "no virtual pads: " << err;
    ASSERT_TRUE(window_->set_virtual_pad_axis("leftx", -1, &err)) << err;
    ASSERT_TRUE(window_->set_virtual_pad_button("x", true, &err)) << err;
    InputEvents ev = window_->poll();
    ASSERT_TRUE(ev.pad.connected);
    EXPECT_FLOAT_EQ(ev.pad.trigger_right, 1);
    EXPECT_FLOAT_EQ(ev.pad.trigger_left, 0) << "an untouched trigger rests";
    EXPECT_FLOAT_EQ(ev.steer(), -1);
    EXPECT_TRUE(ev.braking());
    EXPECT_FALSE(window_->set_virtual_pad_button("turbo", true, &err));
    EXPECT_NE(err.find("unknown pad button 'turbo'"), std::string::npos) << err;
    EXPECT_FALSE(window_->set_virtual_pad_axis("wheel", 0, &err));
    // The reading falls a little under half because the travel past the dead zone is stretched to
    // cover 0 to 1. A dead zone of about 0.06 would give (0.5 - 0.06) / 0.94 = 0.47.
    window_->set_virtual_pad_axis("righttrigger", 0.5f);
    EXPECT_NEAR(window_->poll().pad.trigger_right, 0.47f, 0.01f);  // past the dead zone
    // The pad is not detached here, so its controls are put back to rest to keep them from driving
    // a later test.
    for (const char* a : {"righttrigger", "leftx"}) window_->set_virtual_pad_axis(a, 0);
    window_->set_virtual_pad_button("x", false);
    ev = window_->poll();
    EXPECT_FLOAT_EQ(ev.throttle(), 0);
    EXPECT_FALSE(ev.braking());
}

}  // namespace
}  // namespace slog::gfx
