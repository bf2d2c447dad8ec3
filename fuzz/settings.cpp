// The settings file: any bytes are read as settings or refused with an error naming the file.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "host/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        slog::Settings s = slog::parse_settings(text, "fuzz.json");
        if (s.package_id.empty() || s.store_scheme.empty()) __builtin_trap();
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).rfind("fuzz.json: ", 0) != 0) __builtin_trap();
    }
    return 0;
}
