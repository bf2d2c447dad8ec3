#pragma once
// What the page adds to each frame the player plays in a browser: the page told once the first
// frame is on it, the browser's network reachability, and a refused tilt sensor.
#include "platform/engine/runtime.h"

namespace slog::web {

class BrowserPlay {
  public:
    void after_frame(Runtime& rt);

  private:
    bool shown_ = false;
    bool online_ = true;  // as a fresh runtime has it
    bool told_no_tilt_ = false;
};

}  // namespace slog::web
