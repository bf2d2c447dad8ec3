#pragma once
// What a front end other than the desktop's command line adds to the window's game: the
// browser page's store, trace and runs continued after a reload.
#include <cstddef>
#include <functional>

#include "host/options.h"
#include "host/runner.h"

namespace slog {

struct WindowPlatform {
    // The last word on the runner's configuration (the store's persistence, a relaunch).
    std::function<void(RunnerConfig&)> configure;
    // Before the first launch: a run continued after a reload takes up its clock and worlds.
    std::function<void(Runner&)> before_launch;
    // The script's first command (a continued run goes on after its relaunch).
    std::size_t first_command = 0;
};

int run_window(const HostOptions& options, const WindowPlatform& platform);

}  // namespace slog
