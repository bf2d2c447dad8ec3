#pragma once
// Where a banner sits on screen; one to one with the ads SDK's positions.
#include <cstdint>

namespace slog {

enum class BannerPosition : int32_t {
    Top,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    Center
};

}  // namespace slog
