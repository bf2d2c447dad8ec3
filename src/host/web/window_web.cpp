/*
 * Turns scripted window input into small JSON requests for drive(), and page reports into events
 * on SDL's queue. Fingers and pad values are kept between calls, because a touch or pad request
 * carries the whole current state and not just the change. Keys, clicks, focus, visibility, tilt
 * and size keep nothing here and go out as single requests. In the other direction,
 * queue_page_events empties what the page has gathered since the last call. Tilt is converted both
 * ways: from an angle to sensor angles when a script sets it, and from sensor angles to gravity
 * when the browser reports it.
 */
#include "host/web/window_web.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>

#include "host/web/page.h"
#include "host/window/device_tilt.h"
#include "host/window/ui_input.h"

#define STBIW_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace slog::web {

namespace {

// Two decimals are enough for pixels and degrees: 10.126 goes out as "10.13". Pad values need
// finer steps and use pad_value.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// KeyboardEvent.code of an SDL key ("Up" is "ArrowUp", "A" is "KeyA", "Return" is "Enter").
std::string key_code(int scancode) {
    // SDL gives an empty name for a scancode it has no name for, and that empty string is then
    // returned as the code.
    std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    if (name == "Up" || name == "Down" || name == "Left" || name == "Right") return "Arrow" + name;
    if (name == "Return") return "Enter";
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return "Key" + name;
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return "Digit" + name;
    return name;  // Escape, Space, Tab, Backspace, F1..F12 are named alike
}

// The fingers down now, by the caller's id, in the canvas' CSS pixels.
std::map<int64_t, std::pair<float, float>>& fingers() {
    // Lives for the whole program, so a finger stays down across calls until an Up change removes
    // it. The map's order lists the fingers by ascending id in every request.
    static std::map<int64_t, std::pair<float, float>> f;
    return f;
}

// The standard mapping's 17 buttons (a trigger is a button with a value) and 4 axes.
struct PadState {
    // Both arrays start at zero, a pad at rest. Buttons hold 0 to 1, axes -1 to 1.
    std::array<float, 17> buttons{};
    std::array<float, 4> axes{};
};

PadState& pad() {
    static PadState p;
    return p;
}

// Slots 6 and 7 are absent because they are the triggers, which set_pad_axis writes. A name not in
// the table gives -1.
int pad_button_index(const std::string& name) {
    static const std::pair<const char*, int> kButtons[] = {{"a", 0},
                                                           {"b", 1},
                                                           {"x", 2},
                                                           {"y", 3},
                                                           {"leftshoulder", 4},
                                                           {"rightshoulder", 5},
                                                           {"back", 8},
                                                           {"start", 9},
                                                           {"leftstick", 10},
                                                           {"rightstick", 11},
                                                           {"dpup", 12},
                                                           {"dpdown", 13},
                                                           {"dpleft", 14},
                                                           {"dpright", 15},
                                                           {"guide", 16}};
    for (auto& [n, i] : kButtons)
        if (name == n) return i;
    return -1;
}

// A pad's values in full: the stick's share decides how far the kit steers.
std::string pad_value(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Sends all buttons and axes, so a button held by an earlier call is still reported as held when
// another one changes.
bool send_pad() {
    std::string r = "{\"op\":\"pad\",\"connected\":true,\"buttons\":[";
    for (std::size_t i = 0; i < pad().buttons.size(); ++i) {
        float v = pad().buttons[i];
        // Exactly 0 or 1 is written as false or true, and anything between as a number: a trigger
        // at 0.5 gives 0.5, a full pull gives true.
        r += (i ? "," : "") + (v == 0 || v == 1 ? std::string(v ? "true" : "false") : pad_value(v));
    }
    r += "],\"axes\":[";
    for (std::size_t i = 0; i < pad().axes.size(); ++i)
        r += (i ? "," : "") + pad_value(pad().axes[i]);
    drive(r + "]}");
    return true;
}

}  // namespace

bool push_fingers(const std::vector<gfx::FingerChange>& changes) {
    if (!has_driver()) return false;
    // With no finger left the list is empty, which is how the driver learns that the last one
    // lifted.
    auto send = [] {
        std::string r = "{\"op\":\"touch\",\"touches\":[";
        bool first = true;
        for (auto& [fid, p] : fingers()) {
            r += std::string(first ? "" : ",") + "{\"id\":" + std::to_string(fid) +
                 ",\"x\":" + number(p.first) + ",\"y\":" + number(p.second) + "}";
            first = false;
        }
        drive(r + "]}");
    };
    // The driver sees only the set of fingers down: a finger that lifts and goes down again
    // (from one arrow to the other) takes two steps, or it would look like a slide.
    std::vector<int64_t> changed;
    for (const gfx::FingerChange& c : changes) {
        // The set is sent before the second change of the same finger is applied. For Up 1, Down 1
        // the driver first gets a set without finger 1, then the closing send has it at its new
        // place. Changes to different fingers share one step.
        if (std::find(changed.begin(), changed.end(), c.id) != changed.end()) {
            send();
            changed.clear();
        }
        changed.push_back(c.id);
        if (c.kind == gfx::FingerChange::Kind::Up)
            fingers().erase(c.id);
        else
            fingers()[c.id] = {c.x, c.y};
    }
    // Sends the last step, which the loop leaves pending. With no changes at all it repeats the
    // current set.
    send();
    return true;
}

bool push_focus(bool focused) {
    if (!has_driver()) return false;
    drive(std::string("{\"op\":\"focus\",\"on\":") + (focused ? "true" : "false") + "}");
    return true;
}

bool push_minimised(bool minimised) {
    if (!has_driver()) return false;
    // The request says visible where the caller says minimised, so the flag is inverted.
    drive(std::string("{\"op\":\"visible\",\"on\":") + (minimised ? "false" : "true") + "}");
    return true;
}

bool push_tilt(float degrees) {
    if (!has_driver()) return false;
    Gravity g;
    // The angle becomes a gravity vector first, since the beta and gamma that describe it depend
    // on how the screen is turned at the moment.
    gravity_from_tilt(degrees, &g.x, &g.y);
    double beta = 0, gamma = 0;
    orientation_from_gravity(g, screen_angle(), &beta, &gamma);
    drive("{\"op\":\"tilt\",\"alpha\":0,\"beta\":" + number(beta) + ",\"gamma\":" + number(gamma) +
          "}");
    return true;
}

bool set_pad_button(const std::string& name, bool down, std::string* err) {
    int i = pad_button_index(name);
    // An unknown name leaves the pad as it was and sends nothing. `err` may be null.
    if (i < 0) {
        if (err) *err = "unknown pad button '" + name + "'";
        return false;
    }
    pad().buttons[i] = down ? 1 : 0;
    return send_pad();
}

bool set_pad_axis(const std::string& name, float value, std::string* err) {
    // Out-of-range input is limited, not refused: 1.5 on "leftx" is sent as 1.
    float v = std::clamp(value, -1.0f, 1.0f);
    static const std::pair<const char*, int> kAxes[] = {
        {"leftx", 0}, {"lefty", 1}, {"rightx", 2}, {"righty", 3}};
    int axis = -1, trigger = -1;
    for (auto& [n, i] : kAxes)
        if (name == n) axis = i;
    // Triggers are axes by SDL's names but buttons in the browser's mapping, so their value goes
    // into the button array. -0.4 on "lefttrigger" is stored as 0, while on "leftx" it stays -0.4.
    if (name == "lefttrigger") trigger = 6;
    if (name == "righttrigger") trigger = 7;
    if (axis < 0 && trigger < 0) {
        if (err) *err = "unknown pad axis '" + name + "'";
        return false;
    }
    if (axis >= 0)
        pad().axes[axis] = v;
    else
        pad().buttons[trigger] = std::max(0.0f, v);  // pushed below rest, a trigger rests
    return send_pad();
}

bool push_click(float x, float y) {
    if (!has_driver()) return false;
    drive("{\"op\":\"click\",\"x\":" + number(x) + ",\"y\":" + number(y) + "}");
    return true;
}

bool push_key(int sdl_scancode, bool down) {
    if (!has_driver()) return false;
    drive(std::string("{\"op\":\"key\",\"type\":\"") + (down ? "down" : "up") + "\",\"key\":\"" +
          key_code(sdl_scancode) + "\"}");
    return true;
}

bool set_viewport(int w, int h) {
    if (!has_driver()) return false;
    drive("{\"op\":\"size\",\"w\":" + std::to_string(w) + ",\"h\":" + std::to_string(h) + "}");
    return true;
}

// Expects tightly packed rows of four bytes per pixel, w * 4 bytes each. False is kept for a
// missing driver; a failed encoding returns true with `err` filled, so the caller must look at
// `err` too.
bool send_screenshot(const std::string& path, const uint8_t* rgba, int w, int h, std::string* err) {
    if (!has_driver()) return false;
    std::string png;
    // The encoder takes a plain function pointer, so the lambda captures nothing and the string
    // reaches it through the context argument.
    auto append = [](void* out, void* data, int size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    };
    if (!stbi_write_png_to_func(append, &png, w, h, 4, rgba, w * 4)) {
        if (err) *err = "cannot encode " + path;
        return true;
    }
    send_file(path, png);
    return true;
}

void queue_page_events(SDL_Window* window) {
    // The phone's back gesture is its back key, which the window takes as Esc.
    for (int n = take_back_gestures(); n > 0; --n)
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            // One gesture gives a press and then a release, so two gestures queue four events in
            // order. SDL copies the event when it is pushed, so a local one is enough.
            SDL_Event e{};
            e.key.type = type;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.windowID = window ? SDL_GetWindowID(window) : 0;
            e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
            e.key.keysym.sym = SDLK_AC_BACK;
            SDL_PushEvent(&e);
        }
    // The orientation sensor, as the accelerometer a phone's SDL reports.
    if (auto o = take_orientation()) {
        // The screen angle stored with the report is used, so the three values match the moment of
        // the reading. Without a new report nothing is queued.
        Gravity g = gravity_from_orientation(o->beta, o->gamma, o->screen_angle);
        SDL_Event e{};
        e.sensor.type = SDL_SENSORUPDATE;
        e.sensor.which = -1;
        e.sensor.data[0] = g.x;
        e.sensor.data[1] = g.y;
        e.sensor.data[2] = g.z;
        SDL_PushEvent(&e);
    }
}

}  // namespace slog::web
