#pragma once
// The load state of one ad slot.
#include <cstdint>

namespace slog {

enum class AdsLoadingStatus : int32_t {
    NotLoaded = 0,  // nothing requested, or the last ad was used up
    Loading = 1,    // a request is outstanding; a load that finds this does nothing
    Loaded = 2,
    NoInventory = 3,  // the last request failed
};

const char* to_string(AdsLoadingStatus s);

}  // namespace slog
