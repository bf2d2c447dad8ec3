#pragma once
// What every front end builds from the command line: the class table, settings, the store
// opener, the trace output and the runner's configuration.
#include <memory>

#include "host/options.h"
#include "host/runner.h"
#include "host/trace.h"

namespace slog {

struct HostSetup {
    ClassRegistry classes;
    std::unique_ptr<FileTraceSink> trace;
    RunnerConfig config;  // points into this setup: keep it alive while the runner runs
};

// Throws std::runtime_error with a message for the user (malformed settings, unwritable trace).
std::unique_ptr<HostSetup> make_host_setup(const HostOptions& options);

// Opens the SQLite store at `file` (its folder created); what the store reports is collected.
std::shared_ptr<Store> open_store_file(const std::filesystem::path& file,
                                       std::vector<std::string>& errors);

// The headless front end: plays --script, or runs until the game quits or --seconds pass.
int run_headless_host(const HostOptions& options);

}  // namespace slog
