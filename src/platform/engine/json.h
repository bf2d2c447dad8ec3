#pragma once
// The scene loader's fast path through JSON: plain documents (ASCII strings without escapes,
// nesting within kMaxJsonDepth, finite numbers) read straight into a Value. Anything else, and
// every malformed text, is left to the full parser, which also words the errors.
#include <string_view>

#include "platform/engine/value.h"

namespace slog {

// True and the document in `out` when the text is plain and well formed; false otherwise
// (`out` is then unspecified). What it accepts reads exactly as the full parser reads it.
bool parse_plain_json(std::string_view text, Value& out);

}  // namespace slog
