#pragma once
// Pointer presses against the UI rectangles of the last drawn frame, the on-screen driving
// controls and the "Mouse X" axis. No window and no engine calls here: the app feeds events in
// and carries out what comes back, so tests can drive it with plain data.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/window/scene_view.h"
#include "host/window/window.h"

namespace slog {

// "Mouse X" per pixel of pointer movement, as a desktop engine's mouse axis scales it.
inline constexpr float kMouseAxisPerPixel = 0.1f;

// The top-most rectangle under (x, y) that takes presses, or -1 (presses fall through to the
// world). Hits are in draw order, so the last one drawn is tested first.
int hit_test(std::span<const UiHit> hits, float x, float y);

// Whether a click in the middle of hits[i] reaches it (nothing drawn later catches it there).
bool reachable(std::span<const UiHit> hits, std::size_t i);

// Among the buttons that can be pressed and that a click reaches, the top-most whose object name
// starts with the first word of `words` (case ignored), else with the second, and so on; only
// those in `panel` (null: the screen's own layer, not in any panel) unless `any_panel`. -1 when
// there is none.
int find_button(std::span<const UiHit> hits, std::span<const std::string_view> words,
                const void* panel = nullptr, bool any_panel = true);

// The key of the top-most open panel (the last drawn panel with a button a click reaches), or
// null: the screen's own layer.
const void* top_panel(std::span<const UiHit> hits);

// The phone's back button (Esc, Backspace, a pad's B or Back) acts on the top-most open panel: a
// full-screen ad's close; else the panel's Resume, Back, No or Ok, in that order of preference;
// else nothing (the privacy panel, a level-complete panel). With no panel open: the screen's
// Pause, Back or Exit ("Leave the game?" on the main menu); else nothing (the splash, an
// intro). -1 when nothing applies.
int back_button(std::span<const UiHit> hits);
inline constexpr std::string_view kPanelBackWords[] = {"Resume", "Back", "No", "Ok"};
inline constexpr std::string_view kScreenBackWords[] = {"Pause", "Back", "Exit"};
inline constexpr std::string_view kHornWords[] = {"Horn"};

struct DriveInput {
    float throttle = 0, steer = 0;
    bool brake = false;
};

class PointerInput {
  public:
    static constexpr int kPointers = 11;  // the mouse and ten touch slots

    // One pointer event against the current hits. Returns the index in `hits` of a button
    // clicked by it (pressed and released on the same pressable button), or -1.
    int handle(const gfx::PointerEvent& e, std::span<const UiHit> hits);
    // The button last clicked while it could not be pressed (shown, not interactable), once:
    // its index in the hits of that click, or -1.
    int take_locked_click() { return std::exchange(locked_, -1); }

    // The controls held now: gas, brake, left / right arrows and the dragged wheel. A control
    // that is no longer shown lets go.
    DriveInput controls(std::span<const UiHit> hits);
    // Keys of the controls held now (for drawing them highlighted).
    std::span<const void* const> held_keys() const;

    // The pointer state of the frame to come, then the edges and movement are cleared.
    struct Frame {
        bool held = false, down = false, up = false;
        float mouse_x = 0;
    };
    Frame take_frame();

    // Lets go of everything (focus lost, a new scene).
    void release_all();
    // Some pointer or finger is down now.
    bool any_down() const { return down_count_ > 0; }

  private:
    struct Pointer {
        bool down = false;
        float x = 0, y = 0;
        const void* control = nullptr;  // the control this pointer holds
        DriveControl kind = DriveControl::None;
        const void* button = nullptr;  // the button it went down on
        bool drags = false;            // went down on the world: feeds "Mouse X"
    };
    std::array<Pointer, kPointers> ptrs_{};
    std::array<const void*, kPointers> held_{};
    int held_count_ = 0;
    int down_count_ = 0;
    bool went_down_ = false, went_up_ = false;
    float mouse_x_ = 0;
    int locked_ = -1;
};

// The on-screen driving controls a click reaches now: the first of each kind, as an index into
// the hits (-1 where none shows); `any` when some control shows.
struct ShownControls {
    int gas = -1, brake = -1, handbrake = -1, left = -1, right = -1, wheel = -1;
    bool any = false;
};
ShownControls shown_controls(std::span<const UiHit> hits);

// Keys and pads work the on-screen controls: what `wanted` asks for (throttle, steer, brake from
// keys or a pad) goes through only where a control for it is shown and a click would reach it.
// Gas for throttle up, Brake for down, Handbrake (else Brake) for the brake key, the arrows or
// the wheel for steering; in Gyro mode (`gyro`) the tilt stands in for the arrows while any
// control shows. The keys of the controls worked are appended to `worked` (drawn held).
DriveInput keys_through_controls(const DriveInput& wanted, std::span<const UiHit> hits, bool gyro,
                                 float tilt, std::vector<const void*>* worked = nullptr);

// Combines the sources of driving input into the vehicle kit's input: keys or pad (throttle
// and steer -1..1), the on-screen controls, and in Gyro mode the tilt (which replaces steering
// from keys). The sum is clamped to -1..1.
DriveInput combine_drive(const DriveInput& keys, const DriveInput& touch, bool gyro, float tilt);

// An orientation sensor's gravity reading (m/s², the device's x to the right and y up as it is
// held, gravity read as pointing up) as the tilt the player gives the device, degrees, right
// positive; and the reading a tilt gives.
float tilt_from_gravity(float ax, float ay);
void gravity_from_tilt(float degrees, float* ax, float* ay);
// In Gyro mode the tilt steers, reaching full lock at this many degrees either way.
inline constexpr float kTiltFullLock = 30;
float tilt_steer(float degrees);

// The desktop's stand-in for a phone's tilt: it leans toward the held arrow direction and
// back to level when released, at `rate` per second.
float follow_tilt(float tilt, float target, float dt, float rate = 3.0f);

}  // namespace slog
