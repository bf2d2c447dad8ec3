#include "host/window/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace slog::gfx {

namespace {

// Pixel heights baked into the atlas; other sizes scale the nearest larger one down.
constexpr float kBakedSizes[] = {16, 24, 36, 54, 80};
constexpr int kBakedCount = static_cast<int>(std::size(kBakedSizes));

// Printable ASCII, Latin-1, then a few typographic marks and symbols the menus use.
constexpr uint32_t kExtraCodepoints[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D,
                                         0x2022, 0x2026, 0x20AC, 0x2190, 0x2191, 0x2192,
                                         0x2193, 0x2605, 0x2606, 0x2713};
constexpr int kAscii = 95;   // 32..126
constexpr int kLatin1 = 96;  // 160..255
constexpr int kGlyphCount = kAscii + kLatin1 + static_cast<int>(std::size(kExtraCodepoints));

uint32_t next_codepoint(std::string_view s, size_t* i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t c = byte(*i);
    if (c < 0x80) {
        ++*i;
        return c;
    }
    int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || *i + extra >= s.size()) {
        ++*i;
        return '?';
    }
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        uint8_t b = byte(*i + k);
        if ((b & 0xC0) != 0x80) {
            ++*i;
            return '?';
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    *i += extra + 1;
    return cp;
}

size_t utf8_length_at(std::string_view s, size_t i) {
    size_t j = i;
    next_codepoint(s, &j);
    return j - i;
}

}  // namespace

struct FontAtlas::Face {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float ascent = 0, descent = 0, gap = 0;  // font units
};

struct FontAtlas::Baked {
    float size = 0;              // pixel height it was baked at
    float ascent = 0, line = 0;  // pixels at that size
    std::vector<stbtt_packedchar> chars;
};

FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;

FontFiles FontAtlas::default_files() {
    return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
}

bool FontAtlas::load(const FontFiles& files, std::string* err) {
    faces_.clear();
    baked_.clear();
    pixels_.clear();
    for (const std::string* path : {&files.regular, &files.bold}) {
        if (path->empty()) continue;
        std::ifstream in(*path, std::ios::binary);
        auto face = std::make_unique<Face>();
        face->data.assign(std::istreambuf_iterator<char>(in), {});
        if (face->data.empty() ||
            !stbtt_InitFont(&face->info, face->data.data(),
                            stbtt_GetFontOffsetForIndex(face->data.data(), 0))) {
            if (err) *err = "cannot read font " + *path;
            faces_.clear();
            return false;
        }
        int a, d, g;
        stbtt_GetFontVMetrics(&face->info, &a, &d, &g);
        face->ascent = static_cast<float>(a), face->descent = static_cast<float>(d);
        face->gap = static_cast<float>(g);
        faces_.push_back(std::move(face));
    }
    if (faces_.empty()) {
        if (err) *err = "no font file given";
        return false;
    }

    std::vector<int> extras(std::begin(kExtraCodepoints), std::end(kExtraCodepoints));
    // Grow the atlas until everything fits; the bottom rows hold the white texel block.
    constexpr int kWhiteRows = 4;
    for (int h = 512; h <= 4096; h *= 2) {
        int w = 2048;
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * (h + kWhiteRows), 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, pixels.data(), w, h, w, 1, nullptr)) break;
        std::vector<std::unique_ptr<Baked>> baked;
        bool ok = true;
        for (auto& face : faces_) {
            for (float size : kBakedSizes) {
                auto b = std::make_unique<Baked>();
                b->size = size;
                float scale = size / (face->ascent - face->descent);
                b->ascent = face->ascent * scale;
                b->line = (face->ascent - face->descent + face->gap) * scale;
                b->chars.resize(kGlyphCount);
                stbtt_pack_range ranges[3] = {};
                ranges[0].font_size = size;
                ranges[0].first_unicode_codepoint_in_range = 32;
                ranges[0].num_chars = kAscii;
                ranges[0].chardata_for_range = b->chars.data();
                ranges[1].font_size = size;
                ranges[1].first_unicode_codepoint_in_range = 160;
                ranges[1].num_chars = kLatin1;
                ranges[1].chardata_for_range = b->chars.data() + kAscii;
                ranges[2].font_size = size;
                ranges[2].array_of_unicode_codepoints = extras.data();
                ranges[2].num_chars = static_cast<int>(extras.size());
                ranges[2].chardata_for_range = b->chars.data() + kAscii + kLatin1;
                // Small sizes get horizontal oversampling so scaled-down text stays even.
                stbtt_PackSetOversampling(&pc, size < 30 ? 2 : 1, 1);
                if (!stbtt_PackFontRanges(&pc, face->data.data(), 0, ranges, 3)) {
                    ok = false;
                    break;
                }
                baked.push_back(std::move(b));
            }
            if (!ok) break;
        }
        stbtt_PackEnd(&pc);
        if (!ok) continue;
        std::fill(pixels.begin() + static_cast<size_t>(w) * h, pixels.end(), 255);
        pixels_ = std::move(pixels);
        baked_ = std::move(baked);
        width_ = w;
        height_ = h + kWhiteRows;
        white_u_ = 2.0f / w;
        white_v_ = (h + kWhiteRows * 0.5f) / height_;
        return true;
    }
    if (err) *err = "font atlas does not fit";
    return false;
}

const FontAtlas::Baked& FontAtlas::pick(float size, bool bold) const {
    int face = bold && faces_.size() > 1 ? 1 : 0;
    int k = 0;
    while (k < kBakedCount - 1 && kBakedSizes[k] < size * 0.95f) ++k;
    return *baked_[face * kBakedCount + k];
}

int FontAtlas::glyph_index(uint32_t cp) const {
    if (cp >= 32 && cp <= 126) return static_cast<int>(cp - 32);
    if (cp >= 160 && cp <= 255) return kAscii + static_cast<int>(cp - 160);
    const auto* end = std::end(kExtraCodepoints);
    const auto* it = std::lower_bound(std::begin(kExtraCodepoints), end, cp);
    if (it != end && *it == cp) {
        return kAscii + kLatin1 + static_cast<int>(it - std::begin(kExtraCodepoints));
    }
    return '?' - 32;
}

float FontAtlas::measure(std::string_view s, float size, bool bold) const {
    if (!ready() || s.empty()) return 0;
    const Baked& b = pick(size, bold);
    float scale = size / b.size, w = 0;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = next_codepoint(s, &i);
        if (cp == '\n') continue;
        w += b.chars[glyph_index(cp)].xadvance;
    }
    return w * scale;
}

float FontAtlas::line_height(float size, bool bold) const {
    if (!ready()) return size;
    const Baked& b = pick(size, bold);
    return b.line * size / b.size;
}

std::vector<std::string> FontAtlas::wrap(std::string_view s, float size, bool bold,
                                         float max_width) const {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = s.find('\n', start);
        std::string_view para = s.substr(start, nl == std::string_view::npos ? nl : nl - start);
        // Greedy: take words while they fit; a word wider than the line is split by characters.
        std::string line;
        size_t i = 0;
        while (i < para.size()) {
            size_t sp = para.find(' ', i);
            std::string_view word = para.substr(i, sp == std::string_view::npos ? sp : sp - i);
            std::string candidate =
                line.empty() ? std::string(word) : line + " " + std::string(word);
            if (line.empty() || measure(candidate, size, bold) <= max_width) {
                line = std::move(candidate);
            } else {
                lines.push_back(std::move(line));
                line = std::string(word);
            }
            while (measure(line, size, bold) > max_width && utf8_length_at(line, 0) < line.size()) {
                // Keep as many characters as fit (at least one) and carry the rest.
                size_t cut = 0;
                while (cut < line.size()) {
                    size_t next = cut + utf8_length_at(line, cut);
                    if (cut > 0 &&
                        measure(std::string_view(line).substr(0, next), size, bold) > max_width) {
                        break;
                    }
                    cut = next;
                }
                if (cut >= line.size()) break;
                lines.push_back(line.substr(0, cut));
                line = line.substr(cut);
            }
            if (sp == std::string_view::npos) break;
            i = sp + 1;
        }
        lines.push_back(std::move(line));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

int FontAtlas::layout(std::string_view s, float size, bool bold, const PixelRect& rect, Align align,
                      std::vector<GlyphQuad>* out) const {
    if (!ready() || s.empty() || size <= 0) return 0;
    const Baked& b = pick(size, bold);
    float scale = size / b.size;
    std::vector<std::string> lines = wrap(s, size, bold, std::max(rect.w, 1.0f));
    float line_h = b.line * scale;
    float top = rect.y + (rect.h - line_h * lines.size()) * 0.5f;
    float inv_w = 1.0f / width_, inv_h = 1.0f / height_;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        float w = measure(line, size, bold);
        float x = align == Align::Left    ? rect.x
                  : align == Align::Right ? rect.x + rect.w - w
                                          : rect.x + (rect.w - w) * 0.5f;
        x = std::round(x);
        float baseline = std::round(top + line_h * n + b.ascent * scale);
        for (size_t i = 0; i < line.size();) {
            const stbtt_packedchar& c = b.chars[glyph_index(next_codepoint(line, &i))];
            if (c.x1 > c.x0) {
                out->push_back({x + c.xoff * scale, baseline + c.yoff * scale, x + c.xoff2 * scale,
                                baseline + c.yoff2 * scale, c.x0 * inv_w, c.y0 * inv_h,
                                c.x1 * inv_w, c.y1 * inv_h});
            }
            x += c.xadvance * scale;
        }
    }
    return static_cast<int>(lines.size());
}

}  // namespace slog::gfx
