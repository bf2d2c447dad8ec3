#pragma once
// Menus by keyboard and pad, on plain data (the hit rectangles of the last laid out frame), so the
// desktop window and the browser page share it: a focus moves between the pressable buttons of
// the top-most screen or panel, opening on the first in reading order and moving to the nearest
// in the pressed direction by the rectangles' centres (in line first), without wrapping. While
// driving controls show, the arrows drive instead and there is no focus.
#include <memory>
#include <span>
#include <vector>

#include "host/window/ui_input.h"

namespace slog {

struct Life;

enum class NavDir : uint8_t { Up, Down, Left, Right };

// A driving control shows and a click in its middle would reach it: the arrows drive.
bool driving(std::span<const UiHit> hits);

// The buttons keys and pads move between: pressable, reachable, in `layer` (a panel's key, or
// null for the screen's own layer). Indices into `hits`, in draw order.
std::vector<int> layer_buttons(std::span<const UiHit> hits, const void* layer);

// The first of `buttons` in reading order: the top-most row (the buttons level with the
// highest centre), then its left-most. -1 when there are none.
int first_in_reading_order(std::span<const UiHit> hits, std::span<const int> buttons);

// The nearest of `buttons` whose centre lies in direction `d` from hits[from]'s centre, by the
// distance between centres, ties to the earlier in reading order. A button in line with it
// (overlapping it across the direction: its row for left and right, its column for up and down)
// comes first: for left and right always, for up and down unless the other lies wholly nearer
// than it. -1 when none lies that way.
int nearest_in_direction(std::span<const UiHit> hits, std::span<const int> buttons, int from,
                         NavDir d);

// Start: on a panel its Resume, else the screen's Pause. -1 when neither applies.
int start_button(std::span<const UiHit> hits);
// What losing the window's focus presses: the screen's Pause, only with no panel open. -1 else.
int focus_pause_button(std::span<const UiHit> hits);

class MenuFocus {
  public:
    MenuFocus();
    ~MenuFocus();

    // Each laid out frame: keeps the focus on a button of the top-most layer. A layer that
    // changed (a panel opened or closed, another screen) opens on its first button in reading
    // order; so does a focused button that went away. No focus while driving.
    void update(std::span<const UiHit> hits);
    // An arrow, the D-pad or the stick. With the ring hidden it only shows the ring where the
    // focus stands; else it moves the focus (or leaves it where nothing lies that way).
    void move(std::span<const UiHit> hits, NavDir d);
    // Enter, Space or A: the index of the button to press, or -1. With the ring hidden it only
    // shows the ring.
    int confirm(std::span<const UiHit> hits);
    // The focused button's index in `hits`, or -1.
    int focused(std::span<const UiHit> hits) const;
    bool ring_shown() const { return ring_; }
    // The mouse or a finger was used: the ring hides until the next key or pad press.
    void hide_ring() { ring_ = false; }
    // A new run of the game: nothing of the old one is focused.
    void reset();

  private:
    void focus(std::span<const UiHit> hits, int i);
    bool holds(const UiHit& h) const;

    bool has_layer_ = false;
    const void* layer_ = nullptr;
    const void* key_ = nullptr;
    std::shared_ptr<const Life> life_;  // held, so a new object never takes the old one's place
    bool ring_ = true;
};

}  // namespace slog
