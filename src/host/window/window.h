#pragma once
// The desktop window: SDL2 window + GL context, input turned into plain data, screenshots and a
// few platform services. Positions are drawable pixels, the same space the renderer draws in.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;
struct _SDL_GameController;
struct _SDL_Joystick;

namespace slog::gfx {

struct PointerEvent {
    enum class Kind : uint8_t { Down, Up, Move };
    Kind kind = Kind::Move;
    float x = 0, y = 0;  // drawable pixels, origin top-left
    int id = 0;          // 0 the mouse, 1.. a touch slot held while that finger is down
};

// A finger's change for Window::push_fingers: down at, moved to or up from drawable pixel (x, y).
struct FingerChange {
    enum class Kind : uint8_t { Down, Move, Up };
    int64_t id = 0;  // any number the caller keeps per finger
    Kind kind = Kind::Down;
    float x = 0, y = 0;
};

// Held keyboard controls.
struct KeyState {
    bool up = false, down = false, left = false, right = false;  // arrows or WASD
    bool brake = false;                                          // Space
    bool horn = false;                                           // H
};

// Bits of Gamepad::held / pressed, in the common controller layout.
enum GamepadButton : uint32_t {
    kPadA = 1u << 0,
    kPadB = 1u << 1,
    kPadX = 1u << 2,
    kPadY = 1u << 3,
    kPadBack = 1u << 4,
    kPadGuide = 1u << 5,
    kPadStart = 1u << 6,
    kPadLeftStick = 1u << 7,
    kPadRightStick = 1u << 8,
    kPadLeftShoulder = 1u << 9,
    kPadRightShoulder = 1u << 10,
    kPadUp = 1u << 11,
    kPadDown = 1u << 12,
    kPadLeft = 1u << 13,
    kPadRight = 1u << 14,
};

struct Gamepad {
    bool connected = false;
    float left_x = 0, left_y = 0, right_x = 0, right_y = 0;  // -1..1, y down, dead zone removed
    float trigger_left = 0, trigger_right = 0;               // 0..1
    uint32_t held = 0;                                       // GamepadButton bits
    uint32_t pressed = 0;  // bits that went down since the previous poll
};

// Presses that work menus, as the phone's touches and back button would.
enum class MenuKey : uint8_t {
    Up,  // the arrow keys (held keys repeat), the D-pad, the left stick pushed that way
    Down,
    Left,
    Right,
    Confirm,  // Enter, Space, pad A
    Back,     // Esc, Backspace (the browser's Esc leaves full screen), pad B or Back
    Start,    // pad Start
};

// What happened since the previous poll(), plus the held state now.
struct InputEvents {
    std::vector<PointerEvent> pointer;  // in arrival order
    KeyState keys;
    Gamepad pad;
    std::vector<MenuKey> menu;  // in arrival order
    bool pointer_used = false;  // the mouse moved or clicked, or a finger touched
    // The device's tilt now (degrees, right positive), when its orientation sensor reported.
    std::optional<float> tilt;
    bool quit = false;  // window closed or the system asked to quit
    bool focus_lost = false, focus_gained = false;
    // Minimised or hidden / shown again (or the system's own background and foreground).
    bool background = false, foreground = false;
    bool resized = false;
    int width = 0, height = 0;  // drawable size now
    bool fullscreen = false;

    // Combined driving controls from keys and the pad, -1..1.
    float throttle() const;  // forward positive
    float steer() const;     // right positive
    bool braking() const;
    bool horn() const;
};

struct WindowOptions {
    std::string title = "Slogmire";
    int width = 1280, height = 720;
    bool vsync = true;
    bool fullscreen = false;
    bool resizable = true;
    bool hidden = false;      // no visible window (benchmarks, tests)
    int msaa = 4;             // samples; falls back to none if the driver refuses
    bool force_gles = false;  // also when the environment has SLOG_GL=gles
};

class Window {
  public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window with a GL 3.3 core context, falling back to GLES 3.0, and loads GL.
    bool open(const WindowOptions& options, std::string* err = nullptr);
    bool open(const std::string& title, int w, int h, bool vsync, bool fullscreen = false,
              std::string* err = nullptr);
    void close();
    bool is_open() const { return window_ != nullptr; }
    bool is_gles() const { return gles_; }
    // "OpenGL 4.5 (Core Profile) Mesa ..." and the like, for logs.
    std::string gl_description() const;

    // Makes this window's context current (only needed with more than one window).
    void make_current();

    InputEvents poll();

    // Queues a real mouse press and release at drawable pixel (x, y), so scripted clicks take the
    // same path as a person's.
    void push_click(float x, float y);
    // Queues finger `id` (any number the caller keeps per finger) going down at, or up from,
    // drawable pixel (x, y), as a touch screen reports it.
    void push_finger(int64_t id, bool down, float x, float y);
    // Several fingers' changes as the screen reports them, in order (a finger sliding over the
    // screen, one lifting as another goes down).
    void push_fingers(const std::vector<FingerChange>& changes);
    // Queues what the window system sends when the window loses or regains the keyboard focus,
    // or is minimised or restored.
    void push_focus(bool focused);
    void push_minimised(bool minimised);
    // Queues an orientation sensor's report of the device tilted by `degrees` (right positive).
    void push_tilt(float degrees);
    // A pad that scripts work: a virtual controller the system treats as plugged in; it becomes
    // the window's pad. Buttons and axes by SDL's names ("a", "dpup", "lefttrigger"); values
    // -1..1. False (with `err`) when the system has no virtual pads or the name is unknown.
    bool set_virtual_pad_button(const std::string& name, bool down, std::string* err = nullptr);
    bool set_virtual_pad_axis(const std::string& name, float value, std::string* err = nullptr);
    // Queues a real key press or release (an SDL scancode), as the keyboard would send it.
    static void push_key(int scancode, bool down);

    void swap();
    void size(int* w, int* h) const;         // drawable pixels
    void window_size(int* w, int* h) const;  // the window's own size (screen coordinates)
    void set_size(int w, int h);             // as a person dragging the border would
    void set_fullscreen(bool on);
    bool fullscreen() const;
    void set_title(const std::string& title);

    // Reads the back buffer (call before swap()), top row first, RGBA8.
    bool read_pixels(std::vector<uint8_t>* rgba, int* w, int* h) const;
    bool screenshot_png(const std::string& path, std::string* err = nullptr) const;

    static void set_screensaver(bool allowed);
    static bool open_url(const std::string& url);

  private:
    void open_pad(int device_index);
    void measure();  // the drawable size now
    void close_pad();
    bool virtual_pad(std::string* err);

    ::SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    ::_SDL_GameController* pad_ = nullptr;
    int pad_instance_ = -1;
    ::_SDL_Joystick* virtual_pad_ = nullptr;
    int virtual_index_ = -1;
    int stick_x_ = 0, stick_y_ = 0;  // the left stick's direction for menus: -1, 0, 1
    bool mouse_seen_ = false;
    int mouse_x_ = 0, mouse_y_ = 0;  // the pointer on the screen, as of its last motion
    bool gles_ = false;
    bool owns_video_ = false;
    bool minimised_ = false;
    int drawable_w_ = 0, drawable_h_ = 0;
    int windowed_w_ = 0, windowed_h_ = 0;  // the size before fullscreen
    KeyState keys_;
    uint32_t pad_held_ = 0;
    // Touch slot i + 1 belongs to finger fingers_[i] while finger_used_[i].
    int64_t fingers_[10] = {};
    bool finger_used_[10] = {};
};

}  // namespace slog::gfx
