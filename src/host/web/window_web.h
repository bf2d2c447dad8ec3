#pragma once
// The window's input and output in a browser page: what a script asks of the window goes to
// the driver, which makes the browser raise the same events a person's hand would (SDL hears
// them as it hears a person's), and what the page reports that SDL does not is queued for
// SDL as the desktop's devices would send it. Each returns false where there is no driver, so
// the caller falls back to the desktop's way.
#include <cstdint>
#include <string>

struct SDL_Window;

namespace slog::web {

// (x, y) in the canvas' CSS pixels.
bool push_click(float x, float y);
bool push_key(int sdl_scancode, bool down);
// The page's viewport, and once the browser has resized the canvas to it.
bool set_viewport(int w, int h);
// The PNG of a screenshot, handed to the driver for `path`.
bool send_screenshot(const std::string& path, const uint8_t* rgba, int w, int h, std::string* err);
// Before a poll: the back gestures and the orientation sensor's latest report as SDL events.
void queue_page_events(SDL_Window* window);

}  // namespace slog::web
