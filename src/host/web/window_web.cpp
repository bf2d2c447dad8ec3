#include "host/web/window_web.h"

#include <SDL.h>

#include <cmath>
#include <string_view>

#include "host/web/page.h"
#include "host/window/device_tilt.h"

#define STBIW_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace slog::web {

namespace {

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// KeyboardEvent.code of an SDL key ("Up" is "ArrowUp", "A" is "KeyA", "Return" is "Enter").
std::string key_code(int scancode) {
    std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    if (name == "Up" || name == "Down" || name == "Left" || name == "Right") return "Arrow" + name;
    if (name == "Return") return "Enter";
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return "Key" + name;
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return "Digit" + name;
    return name;  // Escape, Space, Tab, Backspace, F1..F12 are named alike
}

}  // namespace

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

bool send_screenshot(const std::string& path, const uint8_t* rgba, int w, int h, std::string* err) {
    if (!has_driver()) return false;
    std::string png;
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
