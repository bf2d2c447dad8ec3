#pragma once
#include <stdexcept>
#include <string>

namespace slog {

// A scene that does not provide what its code uses: a missing reference, an index past the end
// of an editor-set list, a malformed scene file. Every dispatch point catches it and logs it.
struct SceneError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace slog
