#pragma once
// The window's input and output in a browser page: what a script asks of the window goes to
// the driver, which makes the browser raise the same events a person's hand would (SDL hears
// them as it hears a person's), and what the page reports that SDL does not is queued for
// SDL as the desktop's devices would send it. Each returns false where there is no driver, so
// the caller falls back to the desktop's way.
#include <cstdint>
#include <string>
#include <vector>

#include "host/window/window.h"

struct SDL_Window;

namespace slog::web {

// (x, y) in the canvas' CSS pixels.
bool push_click(float x, float y);
bool push_key(int sdl_scancode, bool down);
// Fingers going down, moving and lifting at (x, y): the driver gets the whole set of fingers
// down after each step (one step holds each finger's change once).
bool push_fingers(const std::vector<gfx::FingerChange>& changes);
// The page loses / regains the focus (another window takes it), is hidden / shown again.
bool push_focus(bool focused);
bool push_minimised(bool minimised);
// The orientation sensor reporting the device held upright and turned by `degrees` in the
// screen's plane (right positive), as the desktop's accelerometer report has it.
bool push_tilt(float degrees);
// The scripted pad as the browser's gamepad interface shows it (standard mapping), for a run
// with a driver. Names are SDL's ("a", "dpup", "lefttrigger"); false with `err` for a name the
// mapping lacks.
bool set_pad_button(const std::string& name, bool down, std::string* err);
bool set_pad_axis(const std::string& name, float value, std::string* err);
// The page's viewport, and once the browser has resized the canvas to it.
bool set_viewport(int w, int h);
// The PNG of a screenshot, handed to the driver for `path`.
bool send_screenshot(const std::string& path, const uint8_t* rgba, int w, int h, std::string* err);
// Before a poll: the back gestures and the orientation sensor's latest report as SDL events.
void queue_page_events(SDL_Window* window);

}  // namespace slog::web
