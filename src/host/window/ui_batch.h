#pragma once
// Turns UI items into one triangle list: panels, pictures and glyphs all sample the font atlas
// (panels and pictures use its white texel), so the whole UI is a single draw.
#include <cstdint>
#include <vector>

#include "host/window/draw_list.h"
#include "host/window/text.h"

namespace slog::gfx {

struct UiVertex {
    float x, y;  // window pixels
    float u, v;
    uint8_t r, g, b, a;
};
static_assert(sizeof(UiVertex) == 20);

// Four vertices per quad, corners in order around the edge (draw with quad_indices()).
void build_ui(const std::vector<UiItem>& items, const FontAtlas& font, std::vector<UiVertex>* out);

// Two triangles per quad for `quads` quads of build_ui's output.
std::vector<uint32_t> quad_indices(size_t quads);

}  // namespace slog::gfx
