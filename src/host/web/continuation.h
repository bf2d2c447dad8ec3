#pragma once
// What a scripted run leaves in the tab's session storage when its relaunch reloads the page:
// where the script goes on and what the runner carries over a relaunch. Plain JSON, so the
// reloaded page reads it back exactly.
#include <cstddef>
#include <string>

#include "host/runner.h"

namespace slog::web {

struct Continuation {
    std::string script;    // the script's name, so another run never takes it up
    std::size_t next = 0;  // the index of the command to go on with
    Runner::Carried carried;
};

std::string to_json(const Continuation& c);
// Throws std::runtime_error naming what is wrong.
Continuation continuation_from_json(const std::string& text);

}  // namespace slog::web
