#pragma once
// The scene loader's fast path through JSON: plain documents (ASCII strings without escapes,
// nesting within kMaxJsonDepth, finite numbers) read straight into a Value. Anything else, and
// every malformed text, is left to the full parser, which also words the errors.
#include <string>

#include "platform/engine/value.h"

namespace slog {

// True and the document in `out` when the text is plain and well formed, the text then kept by
// the document (its keys and strings are views into it); false otherwise, `text` as it was and
// `out` untouched. What it accepts reads exactly as the full parser reads it.
bool parse_plain_json(std::string& text, Value& out);

}  // namespace slog
