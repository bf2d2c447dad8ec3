#pragma once
// What every front end builds from the command line: the class table, settings, the store
// opener, the trace output and the runner's configuration.
#include <memory>

#include "host/options.h"
#include "host/runner.h"
#include "host/save_place.h"
#include "host/trace.h"

namespace slog {

struct HostSetup {
    ClassRegistry classes;
    std::unique_ptr<FileTraceSink> trace;
    // The store file and its lock: claimed by the host before it launches (or at the first
    // launch), held across relaunches.
    std::shared_ptr<StoreClaim> store;
    RunnerConfig config;  // points into this setup: keep it alive while the runner runs
};

// Throws std::runtime_error with a message for the user (malformed settings, unwritable trace).
std::unique_ptr<HostSetup> make_host_setup(const HostOptions& options);

// The headless front end: plays --script, or runs until the game quits or --seconds pass.
int run_headless_host(const HostOptions& options);

}  // namespace slog
