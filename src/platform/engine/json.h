#pragma once
// The scene loader's fast path through JSON: plain documents (ASCII strings without escapes,
// nesting within kMaxJsonDepth, finite numbers) read straight into a Value. Anything else, and
// every malformed text, is left to the full parser, which also words the errors.

#include "platform/engine/value.h"

namespace slog {

// True and the document in `out` when the arena's text is plain and well formed, the document
// then holding the arena (its keys and strings are views into the text); false otherwise, `out`
// untouched and nothing of the arena handed out. What it accepts reads exactly as the full
// parser reads it.
bool parse_plain_json(DocArena* arena, Value& out);

}  // namespace slog
