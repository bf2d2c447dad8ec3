/*
 * Owns the SDL window, its GL context and the game pad, and turns SDL's event queue into one
 * InputEvents per poll(). open() tries GL settings in turn until one yields a context, and close()
 * releases everything, also when open() fails later on. Held keys, pad buttons and finger slots
 * live in members between polls, while presses and pointer events are collected afresh. The push_
 * methods and the virtual pad feed made-up input in on SDL's side, so it takes the same way
 * through poll() as real input; browser builds try their web:: counterparts first. measure()
 * caches the drawable size that size() and read_pixels() use.
 */
#include "host/window/window.h"

// Before X11's headers, whose macros (None) would break its names.
#include "host/window/ui_input.h"

#include <SDL.h>
#include <SDL_syswm.h>
#ifdef SLOG_HAVE_X11
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/window/gl_loader.h"
#ifdef __EMSCRIPTEN__
#include "host/web/page.h"
#include "host/web/window_web.h"
#endif

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace slog::gfx {

namespace {

// The window's size as the display server has it. Without a window manager an X server never
// resizes a window for fullscreen, yet SDL then reports the desktop's size: the layout must
// follow what is really on screen. False where the server cannot be asked (other drivers).
bool server_size(SDL_Window* w, int* width, int* height) {
#ifdef SLOG_HAVE_X11
    SDL_SysWMinfo info;
    // SDL wants the caller's version filled in before the query and fails without it.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int gw = 0, gh = 0, border = 0, depth = 0;
    if (!XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &gw, &gh, &border,
                      &depth))
        return false;
    *width = static_cast<int>(gw);
    *height = static_cast<int>(gh);
    // A size of zero counts as no answer, although the outputs are already written by then, so a
    // caller must go by the result and not by the values.
    return gw > 0 && gh > 0;
#else
    (void)w, (void)width, (void)height;
    return false;
#endif
}

// Both are fractions of an axis's full travel, as dead_zone() uses them.
constexpr float kStickDeadZone = 0.15f;
constexpr float kTriggerDeadZone = 0.05f;
// The left stick moves a menu's focus once per push past this, and again after it came back
// inside the inner mark.
constexpr float kStickPush = 0.6f, kStickRest = 0.3f;

float clamp1(float v) {
    return std::clamp(v, -1.0f, 1.0f);
}

// Stretches what lies beyond the zone over the whole range, so the output starts from 0 at the
// edge and does not jump. For a zone of 0.15, a raw value of 16384 is about 0.5 and gives (0.5 -
// 0.15) / 0.85, or about 0.41. The cap at 1 takes care of -32768, which is slightly more than full
// scale here.
float dead_zone(Sint16 raw, float zone) {
    float v = raw / 32767.0f;
    float a = std::fabs(v);
    if (a <= zone) return 0;
    return std::copysign(std::min(1.0f, (a - zone) / (1 - zone)), v);
}

bool want_gles(const WindowOptions& o) {
#ifdef __EMSCRIPTEN__
    return true;  // a browser has WebGL only: a desktop GL attempt would make a window for nothing
#endif
    const char* env = std::getenv("SLOG_GL");
    // Either the option or the environment variable is enough; the variable must be exactly
    // "gles".
    return o.force_gles || (env && std::strcmp(env, "gles") == 0);
}

}  // namespace

// Every source is added before the clamp, so opposite inputs cancel and two agreeing ones still
// give 1. The right trigger drives forwards and the left one backwards, in proportion to how far
// they are pulled.
float InputEvents::throttle() const {
    float v = (keys.up ? 1.0f : 0.0f) - (keys.down ? 1.0f : 0.0f);
    v += pad.trigger_right - pad.trigger_left;
    if (pad.held & kPadUp) v += 1;
    if (pad.held & kPadDown) v -= 1;
    return clamp1(v);
}

// Works like throttle(): arrows, stick and d-pad add up, with right as positive.
float InputEvents::steer() const {
    float v = (keys.right ? 1.0f : 0.0f) - (keys.left ? 1.0f : 0.0f);
    v += pad.left_x;
    if (pad.held & kPadRight) v += 1;
    if (pad.held & kPadLeft) v -= 1;
    return clamp1(v);
}

bool InputEvents::braking() const {
    return keys.brake || (pad.held & kPadX);
}
bool InputEvents::horn() const {
    return keys.horn || (pad.held & kPadY);
}

Window::Window() = default;

Window::~Window() {
    close();
}

bool Window::open(const std::string& title, int w, int h, bool vsync, bool fullscreen,
                  std::string* err) {
    // Options not named here, such as the multisampling, keep the defaults of WindowOptions.
    WindowOptions o;
    o.title = title;
    o.width = w;
    o.height = h;
    o.vsync = vsync;
    o.fullscreen = fullscreen;
    return open(o, err);
}

bool Window::open(const WindowOptions& o, std::string* err) {
    // Opening again starts from nothing: the old window, context and held input go first.
    close();
    // Touches arrive as finger events; SDL's mouse copies of them would double every tap.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (err) *err = std::string("video init failed: ") + SDL_GetError();
        return false;
    }
    // Set once the video subsystem is up, so that close() shuts the subsystems down just when this
    // window started them.
    owns_video_ = true;
    // No pads and no orientation sensor are fine; the window works without them.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0)
        for (int i = 0; i < SDL_NumSensors(); ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) SDL_SensorOpen(i);

    // High DPI lets the drawable have more pixels than the window has units, which is why poll()
    // and the push methods convert between the two.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    struct Attempt {
        bool gles;
        int samples;
    };
    // Ordered from most to least wanted. With 4 samples and desktop GL allowed, the order is GL
    // with 4, GL without, GLES with 4, GLES without; when GLES is asked for, the two desktop
    // entries are left out.
    std::vector<Attempt> attempts;
    if (!want_gles(o)) {
        if (o.msaa > 0) attempts.push_back({false, o.msaa});
        attempts.push_back({false, 0});
    }
    if (o.msaa > 0) attempts.push_back({true, o.msaa});
    attempts.push_back({true, 0});

    std::string why;
    for (const Attempt& a : attempts) {
        // SDL uses these attributes when it creates the window as well as the context, so they
        // have to come before SDL_CreateWindow(), and each attempt needs a window of its own. The
        // reset keeps one attempt's values out of the next.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            a.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.gles ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, a.samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, a.samples);
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   o.width, o.height, flags);
        if (!window_) {
            // Copied at once, because later SDL calls can replace the message; the last attempt's
            // reason is the one reported.
            why = SDL_GetError();
            continue;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (context_) {
            gles_ = a.gles;
            break;
        }
        why = SDL_GetError();
        // The loop must not leave a window without a context behind, since the next attempt stores
        // its own in window_.
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!context_) {
        if (err) *err = "no GL 3.3 or GLES 3.0 context: " + why;
        close();
        return false;
    }
    // Acts on the current context, which SDL_GL_CreateContext() has just set. The result is not
    // checked, so a driver that refuses the interval does not stop the window from opening.
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    std::string gl_err;
    if (!gl::load(&gl_err)) {
        if (err) *err = gl_err;
        close();
        return false;
    }
    // What the loaded driver reports replaces what the attempt asked for.
    gles_ = gl::is_gles();
    measure();
    // The first motion in this window is again taken as the place where the pointer stood, not as
    // a movement.
    mouse_seen_ = false;
    // Pads plugged in before start arrive as added events on the first poll.
    return true;
}

// Releases things in the reverse order of their dependence: pad, virtual joystick, context,
// window, then the subsystems. Handles are tested and then cleared, so calling it again, or after
// an open() that failed halfway, does nothing more.
void Window::close() {
    close_pad();
    if (virtual_pad_) {
        // close_pad() above has already let go of the controller opened on this joystick, so the
        // joystick can be closed and its device detached.
        SDL_JoystickClose(virtual_pad_);
        SDL_JoystickDetachVirtual(virtual_index_);
        virtual_pad_ = nullptr;
        virtual_index_ = -1;
    }
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (owns_video_) {
        SDL_QuitSubSystem(SDL_INIT_SENSOR);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        owns_video_ = false;
    }
    // A key, button or finger held at closing would otherwise still count as held in the next
    // window, where its release may not arrive.
    keys_ = {};
    pad_held_ = 0;
    stick_x_ = stick_y_ = 0;
    std::fill(std::begin(finger_used_), std::end(finger_used_), false);
}

std::string Window::gl_description() const {
    if (!context_) return {};
    auto str = [](gl::GLenum e) {
        // GetString() can return null, which std::string must not be given.
        const char* s = reinterpret_cast<const char*>(gl::GetString(e));
        return std::string(s ? s : "?");
    };
    return str(gl::kVersion) + " | " + str(gl::kRenderer);
}

void Window::open_pad(int device_index) {
    // One pad is in use at a time; another one is ignored until close_pad() has run. A joystick
    // that SDL has no controller mapping for is passed over too.
    if (pad_ || !SDL_IsGameController(device_index)) return;
    pad_ = SDL_GameControllerOpen(device_index);
    if (pad_) {
        // A device index can shift as pads come and go. Events carry the instance id, so that is
        // what poll() compares.
        pad_instance_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_));
    }
}

void Window::close_pad() {
    if (pad_) SDL_GameControllerClose(pad_);
    pad_ = nullptr;
    // Joystick instance ids are not negative, so with -1 no pad event matches. The held buttons
    // are dropped below because their releases will not be seen.
    pad_instance_ = -1;
    pad_held_ = 0;
}

// Drains the event queue, then adds what is read as a state and not as an event: the keys, the
// pad's axes and the window's size. Several events of one kind since the last call merge into one
// flag, while menu keys and pointer events keep their order in lists.
InputEvents Window::poll() {
    InputEvents ev;
    if (!window_) {
        // Lets a loop that runs until `quit` end when there is no window.
        ev.quit = true;
        return ev;
    }
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    // Mouse events come in window units, and the pointer list is in drawable pixels. A window 800
    // wide with a drawable of 1600 gives a factor of 2.
    float sx = ww > 0 ? static_cast<float>(dw) / ww : 1,
          sy = wh > 0 ? static_cast<float>(dh) / wh : 1;
    uint32_t pad_pressed = 0;

    // Goes by scancode, the key's place on the keyboard, so the W, A, S and D positions work on
    // any layout. The two keys of a pair share one flag, which follows the latest event of either.
    auto set_key = [&](SDL_Scancode sc, bool down) {
        switch (sc) {
            case SDL_SCANCODE_UP:
            case SDL_SCANCODE_W:
                keys_.up = down;
                break;
            case SDL_SCANCODE_DOWN:
            case SDL_SCANCODE_S:
                keys_.down = down;
                break;
            case SDL_SCANCODE_LEFT:
            case SDL_SCANCODE_A:
                keys_.left = down;
                break;
            case SDL_SCANCODE_RIGHT:
            case SDL_SCANCODE_D:
                keys_.right = down;
                break;
            case SDL_SCANCODE_SPACE:
                keys_.brake = down;
                break;
            case SDL_SCANCODE_H:
                keys_.horn = down;
                break;
            default:
                break;
        }
    };
    // Maps SDL's arbitrary finger ids to pointer ids 1 to 10; 0 is the mouse. A finger already
    // known keeps its slot. Otherwise a slot is given out just when `claim` is set, and the result
    // is -1 for an unknown finger or when all ten are taken.
    auto finger_slot = [&](SDL_FingerID id, bool claim) -> int {
        for (int i = 0; i < 10; ++i) {
            if (finger_used_[i] && fingers_[i] == id) return i + 1;
        }
        if (!claim) return -1;
        for (int i = 0; i < 10; ++i) {
            if (!finger_used_[i]) {
                finger_used_[i] = true;
                fingers_[i] = id;
                return i + 1;
            }
        }
        return -1;
    };

#ifdef __EMSCRIPTEN__
    // Runs before the loop so that whatever it queues is handled in this same call.
    web::queue_page_events(window_);
#endif
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                ev.quit = true;
                break;
            case SDL_SENSORUPDATE:
                // Only accelerometers are opened: gravity in the device's frame.
                ev.tilt = tilt_from_gravity(e.sensor.data[0], e.sensor.data[1]);
                break;
            // The system announces a switch twice, before and after it; both set the same flag, so
            // seeing them in one poll makes no difference.
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERBACKGROUND:
                ev.background = true;
                break;
            case SDL_APP_WILLENTERFOREGROUND:
            case SDL_APP_DIDENTERFOREGROUND:
                ev.foreground = true;
                break;
            case SDL_WINDOWEVENT:
                // A window an earlier attempt of open() made and destroyed reports its hiding:
                // taken for this one's, it would send the game to the background at start.
                if (e.window.windowID != SDL_GetWindowID(window_)) break;
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        ev.focus_lost = true;
                        keys_ = {};  // keys released elsewhere would otherwise stick
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        ev.focus_gained = true;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        // Hiding and minimising can both be reported for one change. The
                        // remembered state makes the first of them count and the second do
                        // nothing, and likewise for the way back below.
                        if (!minimised_) ev.background = true;
                        minimised_ = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        if (minimised_) ev.foreground = true;
                        minimised_ = false;
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        ev.resized = true;
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        ev.quit = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                bool down = e.type == SDL_KEYDOWN;
                set_key(e.key.keysym.scancode, down);
                // The menu keys go by keycode, what the key means in the player's layout, unlike
                // the driving keys set just above.
                SDL_Keycode k = e.key.keysym.sym;
                // A held arrow moves a menu's focus on, as the system repeats it.
                if (down) {
                    if (k == SDLK_UP) ev.menu.push_back(MenuKey::Up);
                    if (k == SDLK_DOWN) ev.menu.push_back(MenuKey::Down);
                    if (k == SDLK_LEFT) ev.menu.push_back(MenuKey::Left);
                    if (k == SDLK_RIGHT) ev.menu.push_back(MenuKey::Right);
                }
                // Repeats are left out here, so holding Escape goes back one step and holding F11
                // switches the window once.
                if (down && !e.key.repeat) {
                    if (k == SDLK_ESCAPE || k == SDLK_AC_BACK || k == SDLK_BACKSPACE)
                        ev.menu.push_back(MenuKey::Back);
                    if (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_SPACE)
                        ev.menu.push_back(MenuKey::Confirm);
                    if (k == SDLK_F11) {
                        set_fullscreen(!fullscreen());
                        // set_fullscreen() has measured the window again by now, so the comparison
                        // at the end of poll() would see no change; the flag has to be raised
                        // here.
                        ev.resized = true;
                    }
                }
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Drops the mouse copies of touches even if the hint set in open() has no effect,
                // since the finger events already carry them.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                ev.pointer.push_back({e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Down
                                                                    : PointerEvent::Kind::Up,
                                      e.button.x * sx, e.button.y * sy, 0});
                ev.pointer_used = true;
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                ev.pointer.push_back(
                    {PointerEvent::Kind::Move, e.motion.x * sx, e.motion.y * sy, 0});
                // The window appearing under the pointer, or moving and resizing around it,
                // reports motion too: only a pointer moved on the screen is the mouse in use.
                // The first motion is where the pointer stood; the window's position makes
                // the rest screen coordinates (the system's own query lags on some servers).
                {
                    int wx = 0, wy = 0;
                    SDL_GetWindowPosition(window_, &wx, &wy);
                    int gx = wx + e.motion.x, gy = wy + e.motion.y;
                    // If the window moves from x = 100 to 110 under a still pointer, its position
                    // in the window goes from 50 to 40 and the sum stays 150, so this does not
                    // count as use of the mouse.
                    if (mouse_seen_ && (gx != mouse_x_ || gy != mouse_y_)) ev.pointer_used = true;
                    mouse_seen_ = true, mouse_x_ = gx, mouse_y_ = gy;
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                // Just a finger going down may claim a slot, so moves and ups of an eleventh
                // finger, which got none, are ignored throughout.
                int slot = finger_slot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (slot < 0) break;
                PointerEvent::Kind kind = e.type == SDL_FINGERDOWN ? PointerEvent::Kind::Down
                                          : e.type == SDL_FINGERUP ? PointerEvent::Kind::Up
                                                                   : PointerEvent::Kind::Move;
                // SDL gives finger positions as fractions of the window, so they are scaled by the
                // drawable itself and not by sx and sy: 0.5 on a drawable 1080 wide is 540.
                ev.pointer.push_back({kind, e.tfinger.x * dw, e.tfinger.y * dh, slot});
                ev.pointer_used = true;
                // Freed after the event is queued, so the up carries the same id as its down, and
                // the next finger may take the slot over.
                if (kind == PointerEvent::Kind::Up) finger_used_[slot - 1] = false;
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                // For an added device `which` is the device index that open_pad() expects; for a
                // removed one, below, it is the instance id.
                open_pad(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (e.cdevice.which == pad_instance_) {
                    close_pad();
                    // Fall back to any other pad still plugged in.
                    for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i) open_pad(i);
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                // Takes buttons of the pad in use alone, and of those just numbers 0 to 14.
                if (e.cbutton.which != pad_instance_ || e.cbutton.button >= 15) break;
                // The kPad masks are compared with this bit below, so their layout has to follow
                // SDL's button numbers.
                uint32_t bit = 1u << e.cbutton.button;
                if (e.type == SDL_CONTROLLERBUTTONDOWN) {
                    pad_held_ |= bit;
                    // Unlike pad_held_, this is not cleared by the release, so a button tapped
                    // between two polls still shows up as pressed.
                    pad_pressed |= bit;
                    static constexpr std::pair<uint32_t, MenuKey> kMenu[] = {
                        {kPadA, MenuKey::Confirm}, {kPadB, MenuKey::Back},
                        {kPadBack, MenuKey::Back}, {kPadStart, MenuKey::Start},
                        {kPadUp, MenuKey::Up},     {kPadDown, MenuKey::Down},
                        {kPadLeft, MenuKey::Left}, {kPadRight, MenuKey::Right}};
                    for (auto [b, m] : kMenu)
                        if (bit == b) ev.menu.push_back(m);
                } else {
                    pad_held_ &= ~bit;
                }
                break;
            }
            default:
                break;
        }
    }
    ev.keys = keys_;
    if (pad_) {
        ev.pad.connected = true;
        auto axis = [&](SDL_GameControllerAxis a, float zone) {
            // Reads the axis as it stands after the queue is drained; axis events themselves are
            // not looked at.
            return dead_zone(SDL_GameControllerGetAxis(pad_, a), zone);
        };
        ev.pad.left_x = axis(SDL_CONTROLLER_AXIS_LEFTX, kStickDeadZone);
        ev.pad.left_y = axis(SDL_CONTROLLER_AXIS_LEFTY, kStickDeadZone);
        ev.pad.right_x = axis(SDL_CONTROLLER_AXIS_RIGHTX, kStickDeadZone);
        ev.pad.right_y = axis(SDL_CONTROLLER_AXIS_RIGHTY, kStickDeadZone);
        ev.pad.trigger_left =
            std::max(0.0f, axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, kTriggerDeadZone));
        ev.pad.trigger_right =
            std::max(0.0f, axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kTriggerDeadZone));
        ev.pad.held = pad_held_;
        ev.pad.pressed = pad_pressed;
        // The stick moves a menu's focus once per push.
        auto way = [](float v, int was) {
            // Two marks keep a wavering stick from firing repeatedly. Going 0.7, 0.4, 0.65 stays
            // one push, because 0.4 lies between the marks and keeps the old state; falling to 0.2
            // ends it, and the next 0.6 is a new push.
            if (std::fabs(v) >= kStickPush) return v > 0 ? 1 : -1;
            return std::fabs(v) < kStickRest ? 0 : was;
        };
        int x = way(ev.pad.left_x, stick_x_), y = way(ev.pad.left_y, stick_y_);
        // Fires on a change of state, so holding the stick gives one step, while swinging straight
        // from one side to the other gives another. SDL's vertical axis is positive downwards.
        if (x != stick_x_ && x != 0) ev.menu.push_back(x > 0 ? MenuKey::Right : MenuKey::Left);
        if (y != stick_y_ && y != 0) ev.menu.push_back(y > 0 ? MenuKey::Down : MenuKey::Up);
        stick_x_ = x, stick_y_ = y;
    } else {
        // Forgets a push that was under way when the pad went, so the next pad starts from rest.
        stick_x_ = stick_y_ = 0;
    }
    // Kept from the last measurement, to catch a change of size that no window event announced.
    int was_w = drawable_w_, was_h = drawable_h_;
    measure();
    size(&ev.width, &ev.height);
    if (ev.width != was_w || ev.height != was_h) ev.resized = true;
    ev.fullscreen = fullscreen();
    return ev;
}

// Takes drawable pixels and queues what a real click at that place would: a motion, a press and a
// release. poll() then handles all three in one call if nothing polls in between.
void Window::push_click(float x, float y) {
    if (!window_) return;
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
#ifdef __EMSCRIPTEN__
    // The browser's own mouse events, at the canvas' CSS pixels.
    if (web::push_click(x * ww / std::max(dw, 1), y * wh / std::max(dh, 1))) return;
#endif
    // The reverse of the scaling in poll(), rounded because mouse events hold whole units. The
    // lower limit of 1 prevents a division by zero on an empty drawable.
    int wx = static_cast<int>(std::lround(x * ww / std::max(dw, 1)));
    int wy = static_cast<int>(std::lround(y * wh / std::max(dh, 1)));
    Uint32 id = SDL_GetWindowID(window_);

    // Zeroed first, so `which` is 0 and not SDL_TOUCH_MOUSEID, which poll() would discard.
    SDL_Event move{};
    move.motion.type = SDL_MOUSEMOTION;
    move.motion.windowID = id;
    move.motion.x = wx;
    move.motion.y = wy;
    SDL_PushEvent(&move);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event b{};
        b.button.type = type;
        b.button.windowID = id;
        b.button.which = 0;
        b.button.button = SDL_BUTTON_LEFT;
        b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        b.button.clicks = 1;
        b.button.x = wx;
        b.button.y = wy;
        SDL_PushEvent(&b);
    }
}

void Window::push_finger(int64_t id, bool down, float x, float y) {
    push_fingers({{id, down ? FingerChange::Kind::Down : FingerChange::Kind::Up, x, y}});
}

// Queues the changes in the order given, all measured against one reading of the drawable's size,
// so fingers that move together arrive together.
void Window::push_fingers(const std::vector<FingerChange>& changes) {
    if (!window_ || changes.empty()) return;
    int dw = 1, dh = 1;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
#ifdef __EMSCRIPTEN__
    {
        // The browser's own touch events, at the canvas' CSS pixels.
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        // Converted in a copy, because the SDL path below needs the original drawable pixels if
        // the page does not take the changes.
        std::vector<FingerChange> css = changes;
        for (FingerChange& c : css) {
            c.x = c.x * ww / std::max(dw, 1);
            c.y = c.y * wh / std::max(dh, 1);
        }
        if (web::push_fingers(css)) return;
    }
#endif
    for (const FingerChange& c : changes) {
        using K = FingerChange::Kind;
        SDL_Event f{};
        f.tfinger.type = c.kind == K::Down ? SDL_FINGERDOWN
                         : c.kind == K::Up ? SDL_FINGERUP
                                           : SDL_FINGERMOTION;
        f.tfinger.touchId = 1;
        f.tfinger.fingerId = c.id;
        // Turns pixels into the fractions SDL uses, which poll() multiplies out again: 540 of 1080
        // becomes 0.5 and then 540. A point outside the window ends up on its edge.
        f.tfinger.x = std::clamp(c.x / std::max(dw, 1), 0.0f, 1.0f);
        f.tfinger.y = std::clamp(c.y / std::max(dh, 1), 0.0f, 1.0f);
        f.tfinger.pressure = c.kind == K::Up ? 0.0f : 1.0f;
        f.tfinger.windowID = SDL_GetWindowID(window_);
        SDL_PushEvent(&f);
    }
}

namespace {

// The window id has to be this window's, because poll() skips window events with any other.
void push_window_event(SDL_Window* w, Uint8 what) {
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = SDL_GetWindowID(w);
    SDL_PushEvent(&e);
}

}  // namespace

void Window::push_focus(bool focused) {
#ifdef __EMSCRIPTEN__
    if (web::push_focus(focused)) return;
#endif
    // Queues just the event; the real keyboard focus stays where it is. poll() reacts as to a real
    // loss, which includes letting go of all keys.
    if (window_)
        push_window_event(window_,
                          focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

void Window::push_minimised(bool minimised) {
#ifdef __EMSCRIPTEN__
    if (web::push_minimised(minimised)) return;
#endif
    // The window itself is not minimised or restored here. Only the event is queued, and
    // minimised_ changes when poll() reads it.
    if (window_)
        push_window_event(window_,
                          minimised ? SDL_WINDOWEVENT_MINIMIZED : SDL_WINDOWEVENT_RESTORED);
}

void Window::push_tilt(float degrees) {
#ifdef __EMSCRIPTEN__
    if (web::push_tilt(degrees)) return;
#endif
    SDL_Event e{};
    e.sensor.type = SDL_SENSORUPDATE;
    e.sensor.which = -1;
    // Stored as the gravity an accelerometer would report, so poll() recovers the angle through
    // tilt_from_gravity() just as it does for a real sensor.
    gravity_from_tilt(degrees, &e.sensor.data[0], &e.sensor.data[1]);
    SDL_PushEvent(&e);
}

bool Window::virtual_pad(std::string* err) {
    // Created on first use and kept until close(), so the setters below can call this every time.
    if (virtual_pad_) return true;
    // A script's pad works whether or not the window holds the keyboard focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    // The handle is stored inside the condition, so a failed open leaves virtual_pad_ null and a
    // later call tries again. The device attached meanwhile is detached below.
    if (index < 0 || !(virtual_pad_ = SDL_JoystickOpen(index))) {
        if (err) *err = std::string("no virtual pad: ") + SDL_GetError();
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        return false;
    }
    virtual_index_ = index;
    // A controller's trigger is the whole range of its joystick axis: at rest it sits at the
    // bottom, not in the middle.
    for (auto t : {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT})
        SDL_JoystickSetVirtualAxis(virtual_pad_, t, SDL_JOYSTICK_AXIS_MIN);
    // It takes the place of any pad plugged in, so what the script does is all the game sees.
    close_pad();
    // Values set on a virtual joystick take effect at an update, so the triggers are at rest
    // before the controller is opened. The close before it is needed too, as open_pad() does
    // nothing while a pad is in use.
    SDL_JoystickUpdate();
    open_pad(index);
    if (!pad_) {
        if (err) *err = std::string("the virtual pad is no game controller: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool Window::set_virtual_pad_button(const std::string& name, bool down, std::string* err) {
#ifdef __EMSCRIPTEN__
    if (web::has_driver()) return web::set_pad_button(name, down, err);
#endif
    // Takes SDL's own names, such as "a" or "dpup". The name is checked before the pad is created,
    // so a misspelt one attaches no device.
    SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
    if (b == SDL_CONTROLLER_BUTTON_INVALID) {
        if (err) *err = "unknown pad button '" + name + "'";
        return false;
    }
    if (!virtual_pad(err)) return false;
    // The controller's button number serves directly as the joystick's. The change reaches poll()
    // as an ordinary button event.
    SDL_JoystickSetVirtualButton(virtual_pad_, b, down ? SDL_PRESSED : SDL_RELEASED);
    return true;
}

bool Window::set_virtual_pad_axis(const std::string& name, float value, std::string* err) {
#ifdef __EMSCRIPTEN__
    if (web::has_driver()) return web::set_pad_axis(name, value, err);
#endif
    SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
    if (a == SDL_CONTROLLER_AXIS_INVALID) {
        if (err) *err = "unknown pad axis '" + name + "'";
        return false;
    }
    if (!virtual_pad(err)) return false;
    float v = std::clamp(value, -1.0f, 1.0f);
    // The two sides scale differently because a Sint16 runs from -32768 to 32767; this way -1 and
    // 1 both land exactly on the ends.
    long raw = std::lround(v < 0 ? v * 32768.0f : v * 32767.0f);
    // A trigger pulled from 0 to 1 spans its axis from the bottom; pushed below 0 it rests.
    if (a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
        raw = std::lround(SDL_JOYSTICK_AXIS_MIN + std::max(0.0f, v) * 65535.0f);
    // Fits a Sint16 in both cases: a trigger at 0 gives -32768 and at 1 gives -32768 + 65535 =
    // 32767.
    SDL_JoystickSetVirtualAxis(virtual_pad_, a, static_cast<Sint16>(raw));
    return true;
}

void Window::push_key(int scancode, bool down) {
#ifdef __EMSCRIPTEN__
    if (web::push_key(scancode, down)) return;
#endif
    auto sc = static_cast<SDL_Scancode>(scancode);
    SDL_Event e{};
    e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    // poll() reads the scancode for driving and the keycode for menus, so both are filled in.
    // `repeat` stays 0, which makes each push count as a fresh key press.
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    SDL_PushEvent(&e);
}

void Window::make_current() {
    if (window_ && context_) SDL_GL_MakeCurrent(window_, context_);
}

void Window::swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

void Window::measure() {
    // Without a window the cached size becomes 0 by 0, which read_pixels() refuses.
    drawable_w_ = drawable_h_ = 0;
    if (!window_) return;
    SDL_GL_GetDrawableSize(window_, &drawable_w_, &drawable_h_);
    int sw = 0, sh = 0, ww = 0, wh = 0;
    if (server_size(window_, &sw, &sh)) {
        // The server counts window pixels; keep SDL's drawable-to-window ratio (high DPI).
        SDL_GetWindowSize(window_, &ww, &wh);
        if (ww > 0 && wh > 0) {
            // If SDL claims a window of 1920 with a drawable of 3840 while the server has 800, the
            // result is 800 * 3840 / 1920 = 1600.
            drawable_w_ = static_cast<int>(std::lround(double(sw) * drawable_w_ / ww));
            drawable_h_ = static_cast<int>(std::lround(double(sh) * drawable_h_ / wh));
        }
    }
}

void Window::size(int* w, int* h) const {
    *w = drawable_w_;
    *h = drawable_h_;
}

void Window::window_size(int* w, int* h) const {
    *w = *h = 0;
    // In window units, unlike size(). The server's answer goes first, and SDL's is used where
    // there is none.
    if (window_ && !server_size(window_, w, h)) SDL_GetWindowSize(window_, w, h);
}

void Window::set_size(int w, int h) {
#ifdef __EMSCRIPTEN__
    // A page's canvas fills its viewport: the viewport is what a player resizes.
    if (web::set_viewport(w, h)) return;
#endif
    if (window_) SDL_SetWindowSize(window_, w, h);
}

void Window::set_fullscreen(bool on) {
    if (!window_) return;
    bool was = fullscreen();
    // Saved just on the way in from windowed mode. A second call with `on` would otherwise
    // overwrite the windowed size with the fullscreen one.
    if (on && !was) window_size(&windowed_w_, &windowed_h_);
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Some drivers leave the window at the desktop's size: back to the size it had before.
    if (!on && was && windowed_w_ > 0) {
        int w = 0, h = 0;
        // Asked again after the switch, so a driver that restored the size by itself is not told
        // to resize.
        window_size(&w, &h);
        if (w != windowed_w_ || h != windowed_h_)
            SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
    }
    // size() is right as soon as this returns, without waiting for the next poll().
    measure();
}

bool Window::fullscreen() const {
    // SDL's desktop fullscreen flag contains this bit, so the mode set_fullscreen() uses is
    // covered.
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::set_title(const std::string& title) {
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

// Returns the last drawn frame as tightly packed RGBA rows, top row first. It has to run before
// swap(), since the back buffer's contents are undefined afterwards, and with this window's
// context current. On failure `rgba` is left as it was, though `w` and `h` may have been set.
bool Window::read_pixels(std::vector<uint8_t>* rgba, int* w, int* h) const {
    if (!context_) return false;
    size(w, h);
    if (*w <= 0 || *h <= 0) return false;
    size_t row = static_cast<size_t>(*w) * 4;
    std::vector<uint8_t> raw(row * *h);
    gl::ReadBuffer(gl::kBack);
    // Rows are packed without padding, which is what the size of `raw` assumes.
    gl::PixelStorei(gl::kPackAlignment, 1);
    gl::ReadPixels(0, 0, *w, *h, gl::kRgba, gl::kUnsignedByte, raw.data());
    if (gl::GetError() != gl::kNoError) return false;
    // GL's first row is the bottom one.
    rgba->resize(raw.size());
    for (int y = 0; y < *h; ++y) {
        // Row y comes from row h - 1 - y: in an image 3 high, row 0 is read from row 2.
        std::memcpy(rgba->data() + row * y, raw.data() + row * (*h - 1 - y), row);
    }
    return true;
}

bool Window::screenshot_png(const std::string& path, std::string* err) const {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!read_pixels(&rgba, &w, &h)) {
        if (err) *err = "cannot read the back buffer";
        return false;
    }
    // The back buffer's alpha is whatever blending left; a screenshot should be opaque.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
#ifdef __EMSCRIPTEN__
    // A true result means that the page took the picture over, not that it succeeded. Success is
    // read from `err` being empty, and a caller that passes none is told it worked.
    if (web::send_screenshot(path, rgba.data(), w, h, err)) return !err || err->empty();
#endif
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
        if (err) *err = "cannot write " + path;
        return false;
    }
    return true;
}

void Window::set_screensaver(bool allowed) {
#ifdef __EMSCRIPTEN__
    // The flag is turned round: allowing the screen saver means not keeping the screen awake.
    web::keep_awake(!allowed);
    return;
#endif
    if (allowed) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

bool Window::open_url(const std::string& url) {
#ifdef __EMSCRIPTEN__
    web::open_link(url);  // a new tab
    return true;
#endif
    // SDL returns 0 on success, which means the request was handed to the system and not that a
    // page has loaded.
    return SDL_OpenURL(url.c_str()) == 0;
}

}  // namespace slog::gfx
