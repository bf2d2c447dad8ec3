#pragma once
// Shared helpers for the window tests: SDL drivers that need no display or sound card, and
// small pixel utilities.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/window/draw_list.h"

namespace slog::gfx::test {

struct Pixel {
    int r, g, b, a;
};

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    Pixel at(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

inline int to_byte(float v) {
    return static_cast<int>(v * 255.0f + 0.5f);
}

// Largest channel difference between a pixel and a colour.
inline int distance(Pixel p, Rgba c) {
    int d = std::abs(p.r - to_byte(c.r));
    d = std::max(d, std::abs(p.g - to_byte(c.g)));
    return std::max(d, std::abs(p.b - to_byte(c.b)));
}

// The repo's folder of generated sounds: beside the test data folder when ctest says where that
// is, else where the build put the assets.
inline std::string sounds_dir() {
    if (const char* data = std::getenv("SLOG_TEST_DATA")) {
        return std::string(data) + "/../assets/sounds";
    }
#ifdef SLOG_ASSETS
    return std::string(SLOG_ASSETS) + "/sounds";
#else
    return "assets/sounds";
#endif
}

// The game's font folder in the build tree (DejaVuSans.ttf, DejaVuSans-Bold.ttf).
inline std::filesystem::path fonts_dir() {
    return SLOG_FONTS_DIR;
}

inline std::vector<unsigned char> read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_bytes(const std::filesystem::path& file, const std::vector<unsigned char>& b) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace slog::gfx::test
