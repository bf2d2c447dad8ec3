#pragma once
// Text for the UI: fonts baked once into a single-channel atlas at a few pixel sizes, then laid
// out into rectangles (wrapped, aligned). No GL here; the renderer uploads pixels().
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/window/draw_list.h"

namespace slog::gfx {

struct GlyphQuad {
    float x0, y0, x1, y1;  // window pixels
    float u0, v0, u1, v1;  // atlas texture coordinates
};

struct FontFiles {
    std::string regular;
    std::string bold;  // empty: bold text uses the regular face
};

class FontAtlas {
  public:
    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // The faces the game carries in its assets folder (fonts/, copied there by the build).
    static FontFiles game_files(const std::filesystem::path& assets);
    // Faces a Linux desktop commonly has, most alike first: the fallback for a missing or
    // broken font of the game's own.
    static std::vector<FontFiles> system_files();

    // Reads the files and bakes the atlas. Any file, however damaged, gives either a usable atlas
    // or false with `err` naming the file and what is wrong with it.
    bool load(const FontFiles& files, std::string* err);
    // The first choice that loads. When it is not the first, `problem` is one line naming the
    // first choice's fault and the face used instead; when none loads, `err` names every fault.
    bool load_first(std::span<const FontFiles> choices, std::string* problem, std::string* err);
    bool ready() const { return !pixels_.empty(); }

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // A fully covered texel, so rectangles can share the text batch.
    float white_u() const { return white_u_; }
    float white_v() const { return white_v_; }

    // Width of one line (no wrapping) and the distance between baselines, at `size` pixels.
    float measure(std::string_view utf8, float size, bool bold = false) const;
    float line_height(float size, bool bold = false) const;

    // Breaks text into lines no wider than max_width (at spaces where possible, inside words
    // that do not fit on their own) and at '\n'.
    std::vector<std::string> wrap(std::string_view utf8, float size, bool bold,
                                  float max_width) const;

    // Appends glyph quads for the text laid out inside `rect`: wrapped to its width, aligned,
    // and centred vertically. Returns the number of lines.
    int layout(std::string_view utf8, float size, bool bold, const PixelRect& rect, Align align,
               std::vector<GlyphQuad>* out) const;

  private:
    struct Baked;
    const Baked& pick(float size, bool bold) const;
    int glyph_index(uint32_t codepoint) const;

    std::vector<std::unique_ptr<Baked>> baked_;  // kBakedSizes for each face, regular first
    int face_count_ = 0;
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;
    float white_u_ = 0, white_v_ = 0;
};

}  // namespace slog::gfx
