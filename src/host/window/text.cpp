/*
 * Turns font files into one coverage atlas and lays text out as textured quads from it. Loading
 * renders a fixed set of characters at several sizes for each face, packs the bitmaps, and records
 * per glyph where it sits in the atlas and how it sits around the pen. Measuring, wrapping and
 * layout then work from those tables alone, picking a baked size and scaling it, so FreeType is
 * not needed after loading. A load has to succeed first; until then measuring gives 0 and layout
 * adds no quads.
 */
#include "host/window/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>

namespace slog::gfx {

namespace {

// Pixel heights baked into the atlas; other sizes scale the nearest larger one down.
constexpr float kBakedSizes[] = {16, 24, 36, 54, 80};
// pick() walks the sizes from the front and stops at the first that is large enough, so they must
// stay in ascending order.
constexpr int kBakedCount = static_cast<int>(std::size(kBakedSizes));

// Printable ASCII, Latin-1, then a few typographic marks and symbols the menus use.
constexpr uint32_t kExtraCodepoints[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D,
                                         0x2022, 0x2026, 0x20AC, 0x2190, 0x2191, 0x2192,
                                         0x2193, 0x2605, 0x2606, 0x2713};
constexpr int kAscii = 95;   // 32..126
constexpr int kLatin1 = 96;  // 160..255
// 95 + 96 + 16 = 207 glyphs for each face at each baked size.
constexpr int kGlyphCount = kAscii + kLatin1 + static_cast<int>(std::size(kExtraCodepoints));

// Decodes the UTF-8 sequence at *i and moves *i past it; *i must be inside s. A bad lead byte, a
// cut-off sequence or a wrong continuation byte gives '?' and moves one byte, so callers' loops
// always advance.
uint32_t next_codepoint(std::string_view s, size_t* i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t c = byte(*i);
    if (c < 0x80) {
        ++*i;
        return c;
    }
    // Lead bytes 110xxxxx, 1110xxxx and 11110xxx announce 1, 2 and 3 further bytes. Anything else,
    // such as a stray continuation byte, gives -1.
    int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || *i + extra >= s.size()) {
        ++*i;
        return '?';
    }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra
    // bytes. For E2 82 AC it leaves 2, then the loop makes 0x82 and finally 0x20AC.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        uint8_t b = byte(*i + k);
        // Just the lead byte is skipped, so a good character that follows a broken one is still
        // decoded.
        if ((b & 0xC0) != 0x80) {
            ++*i;
            return '?';
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    *i += extra + 1;
    return cp;
}

// Uses the same decoder as measure(), so wrap() cuts a line at exactly the boundaries that
// measuring sees.
size_t utf8_length_at(std::string_view s, size_t i) {
    size_t j = i;
    next_codepoint(s, &j);
    return j - i;
}

// Fonts come from files we do not control (a system font may be truncated or damaged), so the
// bytes are read here with a size limit, parsed only by FreeType, and every number it hands
// back is checked before it sizes a buffer or a quad.
constexpr std::uintmax_t kMaxFontBytes = 64u << 20;
// The white rows come on top of the glyph area, so the finished atlas can be 4100 rows high.
constexpr int kAtlasWidth = 2048, kMaxAtlasHeight = 4096;
constexpr int kWhiteRows = 4;  // the bottom rows hold the white texel block

struct FtLibrary {
    FT_Library lib = nullptr;
    ~FtLibrary() {
        if (lib) FT_Done_FreeType(lib);
    }
};

struct FtFace {
    FT_Face face = nullptr;
    ~FtFace() {
        if (face) FT_Done_Face(face);
    }
};

// FreeType's own table of messages (Debian builds it without FT_Error_String).
// clang-format off
#undef FTERRORS_H_
#define FT_ERRORDEF(code, value, text) {code, text},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
const struct {
    int code;
    const char* text;
} kFtMessages[] =
#include FT_ERRORS_H
    // clang-format on

    std::string ft_error(FT_Error e) {
    // FT_ERROR_BASE drops the module number some builds put in the high bits. The closing row has
    // a null text and must not match.
    for (const auto& m : kFtMessages)
        if (m.text && m.code == FT_ERROR_BASE(e)) return m.text;
    char buf[32];
    std::snprintf(buf, sizeof buf, "FreeType error 0x%02x", static_cast<unsigned>(e));
    return buf;
}

std::string codepoint_name(uint32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

// Fills out with the whole file, or returns false with the reason in why, which must not be null.
bool read_font_file(const std::string& path, std::vector<unsigned char>* out, std::string* why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) {
        *why = "no such file";
        return false;
    }
    // Directories, pipes and devices stop here, before anything asks for their size or opens them.
    // Symbolic links have already been followed by status().
    if (!fs::is_regular_file(st)) {
        *why = "not a regular file";
        return false;
    }
    std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size == 0) {
        *why = ec ? ec.message() : "empty file";
        return false;
    }
    // Checked before the resize, so an oversized file never costs its memory. Exactly 64 MiB still
    // passes.
    if (size > kMaxFontBytes) {
        *why = std::to_string(size) + " bytes, more than any font needs";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    out->resize(static_cast<size_t>(size));
    // Also fails when the file has become shorter than the size just taken, so a partly filled
    // buffer does not reach FreeType.
    if (!in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size))) {
        *why = "cannot be read";
        return false;
    }
    return true;
}

// One rendered glyph before packing: coverage rows, its box relative to the pen on the baseline
// (y up, in texels) and its advance in pixels.
struct Raster {
    int w = 0, h = 0, left = 0, top = 0;
    // Horizontal texels per pixel. w and left count these finer texels; h, top and advance are not
    // affected by it.
    int oversample = 1;
    float advance = 0;
    std::vector<uint8_t> px;
};

// The codepoints of the atlas in glyph_index order.
std::vector<uint32_t> atlas_codepoints() {
    // glyph_index() computes positions from these same three runs, so a range added or moved here
    // has to change there too.
    std::vector<uint32_t> cps;
    cps.reserve(kGlyphCount);
    for (uint32_t c = 32; c <= 126; ++c) cps.push_back(c);
    for (uint32_t c = 160; c <= 255; ++c) cps.push_back(c);
    cps.insert(cps.end(), std::begin(kExtraCodepoints), std::end(kExtraCodepoints));
    return cps;
}

// Members are destroyed in reverse order, so ft closes the face before data, which it reads from,
// is freed. Keep data declared ahead of ft.
struct Face {
    std::string path;
    std::vector<unsigned char> data;  // FreeType reads the face from here while it is open
    FtFace ft;
    float ascent = 0, descent = 0, gap = 0;  // font units
};

struct Glyph {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;                            // atlas texels
    // Measured at the baked size with y pointing down, so yoff is negative for a glyph that rises
    // above the baseline.
    float xoff = 0, yoff = 0, xoff2 = 0, yoff2 = 0, xadvance = 0;  // pixels from the pen
};

}  // namespace

// One face at one baked size; chars is indexed by glyph_index().
struct FontAtlas::Baked {
    float size = 0;              // pixel height it was baked at
    float ascent = 0, line = 0;  // pixels at that size
    std::vector<Glyph> chars;
};

// Defined here rather than in the header because destroying the unique_ptrs in baked_ needs the
// complete Baked type.
FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;

// Only builds the paths; a missing file shows up when load() reads it.
FontFiles FontAtlas::game_files(const std::filesystem::path& assets) {
    return {(assets / "fonts" / "DejaVuSans.ttf").string(),
            (assets / "fonts" / "DejaVuSans-Bold.ttf").string()};
}

std::vector<FontFiles> FontAtlas::system_files() {
    // A fixed list, no font service: the common places of a few families on Linux desktops.
    return {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
         "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
        {"/usr/share/fonts/TTF/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf"},
        {"/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",
         "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans-Bold.ttf"},
        {"/usr/share/fonts/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"},
        {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
         "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"},
        {"/usr/share/fonts/liberation-sans/LiberationSans-Regular.ttf",
         "/usr/share/fonts/liberation-sans/LiberationSans-Bold.ttf"},
        {"/usr/share/fonts/truetype/freefont/FreeSans.ttf",
         "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf"},
    };
}

// Tries the choices in order and stops at the first that loads. problem is written only when an
// earlier choice failed, so it keeps its old value when the first one works.
bool FontAtlas::load_first(std::span<const FontFiles> choices, std::string* problem,
                           std::string* err) {
    std::vector<std::string> failures;
    for (const FontFiles& files : choices) {
        std::string why;
        if (load(files, &why)) {
            // Only the first failure matters once a later choice works: it is the font the
            // text was meant to have.
            if (!failures.empty() && problem)
                *problem = failures.front() + "; drawing text with " + files.regular;
            return true;
        }
        failures.push_back(std::move(why));
    }
    if (err) {
        err->clear();
        // Joins the reasons as "a; b", with no separator before the first.
        for (const std::string& f : failures) *err += (err->empty() ? "" : "; ") + f;
        if (failures.empty()) *err = "no font to try";
    }
    return false;
}

// Drops the old atlas first and stores the new one only at the very end, so after any failure
// ready() is false and nothing half-built can be drawn.
bool FontAtlas::load(const FontFiles& files, std::string* err) {
    baked_.clear();
    pixels_.clear();
    face_count_ = 0;
    auto fail = [&](const std::string& path, const std::string& why) {
        if (err) *err = "cannot use font " + path + ": " + why;
        return false;
    };
    // FreeType reads each face from its bytes until the face is done; both end with this call.
    FtLibrary ft;
    // Declared after ft so the faces are closed first. FT_Done_FreeType also destroys faces that
    // are still open, and closing them again afterwards would use freed memory.
    std::vector<std::unique_ptr<Face>> faces;
    if (FT_Error e = FT_Init_FreeType(&ft.lib)) return fail(files.regular, ft_error(e));
    // Regular goes first because pick() takes face 0 for regular and face 1 for bold. An empty
    // path is skipped, and a single face then serves both.
    for (const std::string* path : {&files.regular, &files.bold}) {
        if (path->empty()) continue;
        // Held by pointer because FtFace copies as a bare handle: moving Face objects around in a
        // growing vector would close the same handle twice.
        auto face = std::make_unique<Face>();
        face->path = *path;
        std::string why;
        if (!read_font_file(*path, &face->data, &why)) return fail(*path, why);
        if (FT_Error e =
                FT_New_Memory_Face(ft.lib, face->data.data(),
                                   static_cast<FT_Long>(face->data.size()), 0, &face->ft.face)) {
            return fail(*path, ft_error(e));
        }
        FT_Face f = face->ft.face;
        if (!FT_IS_SCALABLE(f)) return fail(*path, "no outlines to scale");
        int upm = f->units_per_EM, asc = f->ascender, desc = f->descender;
        if (upm < 16 || upm > 16384) return fail(*path, "units per em " + std::to_string(upm));
        // A span of zero or less would break the division that gives the scale below. With 1000
        // units per em, spans from 1 to 4000 pass.
        if (asc <= desc || asc - desc > 4 * upm) {
            return fail(*path, "ascent " + std::to_string(asc) + " and descent " +
                                   std::to_string(desc) + " for " + std::to_string(upm) +
                                   " units per em");
        }
        // One pixel per font unit: outlines load unscaled and unhinted (as the text has always
        // been drawn), and the scale of each baked size is applied to the outline itself, so no
        // driver rounds the size to whole pixels.
        if (FT_Error e = FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(upm)))
            return fail(*path, ft_error(e));
        face->ascent = static_cast<float>(asc), face->descent = static_cast<float>(desc);
        // What the font's line height adds beyond ascent and descent: a height of 1090 over a span
        // of 1000 leaves 90. Clamping at 0 keeps a too small height from pulling lines into each
        // other.
        face->gap = static_cast<float>(std::clamp(f->height - (asc - desc), 0, upm));
        faces.push_back(std::move(face));
    }
    if (faces.empty()) return fail("(none)", "no font file given");

    const std::vector<uint32_t> cps = atlas_codepoints();
    std::vector<Raster> rasters;
    rasters.reserve(faces.size() * kBakedCount * cps.size());
    std::vector<std::unique_ptr<Baked>> baked;
    // Texels the glyphs need, gaps included; a face whose glyphs cannot fit is refused before
    // it allocates more than the largest atlas.
    std::uintmax_t area = 0;
    const std::uintmax_t max_area = std::uintmax_t{kAtlasWidth} * kMaxAtlasHeight;
    // The nesting of face, size and codepoint fixes the order of rasters and baked. The copy loop
    // below and the index in pick() both depend on it.
    for (auto& face : faces) {
        FT_Face f = face->ft.face;
        for (float size : kBakedSizes) {
            auto b = std::make_unique<Baked>();
            b->size = size;
            // Ascent to descent fills the pixel size. Ascent 800 and descent -200 at size 24 give
            // 0.024, so the ascent is 19.2 pixels, and with a gap of 90 a line is 26.16.
            float scale = size / (face->ascent - face->descent);
            b->ascent = face->ascent * scale;
            b->line = (face->ascent - face->descent + face->gap) * scale;
            // Small sizes get horizontal oversampling so scaled-down text stays even.
            int ov = size < 30 ? 2 : 1;
            // FreeType matrices are 16.16 fixed point. Scale 0.024 with oversampling 2 gives 3146
            // across and 1573 down, so the glyph comes out twice as wide and layout has to halve
            // it again.
            FT_Matrix m{static_cast<FT_Fixed>(std::lround(scale * ov * 65536.0)), 0, 0,
                        static_cast<FT_Fixed>(std::lround(scale * 65536.0))};
            // A glyph's box may reach a few ems around the pen, no further.
            const int limit = static_cast<int>(4 * size) * ov + 8;
            for (uint32_t cp : cps) {
                FT_UInt gi = FT_Get_Char_Index(f, cp);
                // Basic Latin is the game's text; elsewhere a missing glyph shows the font's box.
                if (gi == 0 && cp > 32 && cp < 127)
                    return fail(face->path, "no glyph for '" + std::string(1, char(cp)) + "'");
                const std::string glyph = "glyph " + codepoint_name(cp);
                // Embedded bitmaps are refused because the matrix can scale outlines only.
                if (FT_Error e = FT_Load_Glyph(f, gi, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
                    return fail(face->path, glyph + ": " + ft_error(e));
                FT_GlyphSlot slot = f->glyph;
                if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
                    return fail(face->path, glyph + " is not an outline");
                // The linear advance is in 16.16 pixels, and at one pixel per font unit its whole
                // part is font units.
                FT_Fixed units = slot->linearHoriAdvance >> 16;
                if (units < 0 || units > 4 * FT_Fixed{f->units_per_EM}) {
                    return fail(face->path, glyph + " advances " + std::to_string(units) +
                                                " units, " + std::to_string(f->units_per_EM) +
                                                " to the em");
                }
                float advance = static_cast<float>(slot->linearHoriAdvance / 65536.0);
                FT_Outline_Transform(&slot->outline, &m);
                // The control box encloses the curves' control points, so it is quick to get and
                // never smaller than the ink.
                FT_BBox box;
                FT_Outline_Get_CBox(&slot->outline, &box);
                auto texels = [](FT_Pos v) { return v / 64; };
                // Checked before rendering, because the box decides how large a bitmap FreeType
                // allocates. At size 24 with oversampling 2 the limit is 4 * 24 * 2 + 8 = 200
                // texels.
                if (std::max({std::abs(texels(box.xMin)), std::abs(texels(box.xMax)),
                              std::abs(texels(box.yMin)), std::abs(texels(box.yMax))}) > limit) {
                    return fail(face->path, glyph + " reaches beyond " + std::to_string(limit) +
                                                " texels at " + std::to_string(int(size)) + " px");
                }
                if (FT_Error e = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL))
                    return fail(face->path, glyph + ": " + ft_error(e));
                const FT_Bitmap& bm = slot->bitmap;
                int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
                // A pitch of at least w means rows run top down with one byte per texel, which the
                // copy below relies on. A space has no bitmap and skips this test.
                if (w > 0 && h > 0 &&
                    (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.pitch < w || !bm.buffer)) {
                    return fail(face->path, glyph + " rendered in an unexpected format");
                }
                // A font whose letters and digits have no ink would draw no text at all.
                if ((w == 0 || h == 0) && cp < 127 && std::isalnum(static_cast<int>(cp)))
                    return fail(face->path, "'" + std::string(1, char(cp)) + "' has no outline");
                // Counts one gap texel per row and column. This is a lower bound, as shelves also
                // waste space, so the height is checked again after packing.
                area += std::uintmax_t(w + 1) * (h + 1);
                if (area > max_area) return fail(face->path, "its glyphs do not fit the atlas");
                Raster r;
                r.w = w, r.h = h, r.left = slot->bitmap_left, r.top = slot->bitmap_top;
                r.oversample = ov;
                r.advance = advance * scale;
                r.px.resize(static_cast<size_t>(w) * h);
                // Copied row by row because the pitch may be larger than w, and copied at all
                // because the next FT_Load_Glyph reuses the slot.
                for (int y = 0; y < h; ++y)
                    std::copy_n(bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, w,
                                r.px.begin() + static_cast<ptrdiff_t>(y) * w);
                rasters.push_back(std::move(r));
            }
            // Left at defaults until packing has settled where each glyph goes.
            b->chars.resize(cps.size());
            baked.push_back(std::move(b));
        }
    }

    // Shelf packing, tallest first: rows filled left to right, one texel between glyphs so
    // linear filtering never bleeds a neighbour in.
    std::vector<size_t> order(rasters.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Only the indices are sorted, so rasters keeps its order for the copy loop. Being stable, the
    // sort packs equal heights the same way each time.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return rasters[a].h > rasters[b].h; });
    std::vector<std::pair<int, int>> at(rasters.size());
    // Starting at 1 leaves an empty texel along the left and top edges.
    int x = 1, y = 1, row_h = 0;
    for (size_t i : order) {
        const Raster& r = rasters[i];
        if (r.w == 0 || r.h == 0) continue;
        if (r.w + 2 > kAtlasWidth) return fail(faces[0]->path, "a glyph wider than the atlas");
        // With x at 2000, a glyph 50 wide needs 2051 columns and opens a new shelf below the
        // tallest glyph of this one.
        if (x + r.w + 1 > kAtlasWidth) x = 1, y += row_h + 1, row_h = 0;
        at[i] = {x, y};
        x += r.w + 1;
        row_h = std::max(row_h, r.h);
    }
    // The height doubles from 512 until the shelves fit: 700 used rows give 1024.
    int used = y + row_h + 1, h = 512;
    while (h < used && h < kMaxAtlasHeight) h *= 2;
    if (h < used) return fail(faces[0]->path, "its glyphs do not fit the atlas");

    // Starts at zero coverage, which is what the gaps between glyphs must hold.
    std::vector<uint8_t> pixels(static_cast<size_t>(kAtlasWidth) * (h + kWhiteRows), 0);
    size_t k = 0;
    for (auto& b : baked) {
        for (Glyph& g : b->chars) {
            const Raster& r = rasters[k];
            // k has to advance for each glyph, empty ones included, or later glyphs would get
            // their neighbours' bitmaps.
            auto [gx, gy] = at[k++];
            float ov = static_cast<float>(r.oversample);
            // Set before the empty check, so a space still moves the pen.
            g.xadvance = r.advance;
            if (r.w == 0 || r.h == 0) continue;
            for (int row = 0; row < r.h; ++row)
                std::copy_n(r.px.begin() + static_cast<ptrdiff_t>(row) * r.w, r.w,
                            pixels.begin() + static_cast<ptrdiff_t>(gy + row) * kAtlasWidth + gx);
            g.x0 = gx, g.y0 = gy, g.x1 = gx + r.w, g.y1 = gy + r.h;
            // Back from oversampled texels to pixels: left 3 and width 20 at oversampling 2 give
            // 1.5 and 11.5.
            g.xoff = r.left / ov, g.xoff2 = (r.left + r.w) / ov;
            // FreeType's top counts up from the baseline and is flipped here: top 17 with 20 rows
            // gives -17 and 3.
            g.yoff = static_cast<float>(-r.top), g.yoff2 = static_cast<float>(r.h - r.top);
        }
    }
    std::fill(pixels.begin() + static_cast<size_t>(kAtlasWidth) * h, pixels.end(), 255);
    face_count_ = static_cast<int>(baked.size() / kBakedCount);
    pixels_ = std::move(pixels);
    baked_ = std::move(baked);
    width_ = kAtlasWidth;
    height_ = h + kWhiteRows;
    // Points to the middle of the white rows, so linear filtering mixes in only white texels. For
    // 1024 glyph rows v is 1026 / 1028.
    white_u_ = 2.0f / kAtlasWidth;
    white_v_ = (h + kWhiteRows * 0.5f) / height_;
    return true;
}

// baked_ must be filled, so callers check ready() first. Bold falls back to the regular face when
// there is no second one.
const FontAtlas::Baked& FontAtlas::pick(float size, bool bold) const {
    int face = bold && face_count_ > 1 ? 1 : 0;
    // The 5% slack allows slight enlarging: size 25 needs 23.75 and takes 24, while 26 needs 24.7
    // and takes 36. Sizes beyond the largest use 80 and are scaled up.
    int k = 0;
    while (k < kBakedCount - 1 && kBakedSizes[k] < size * 0.95f) ++k;
    return *baked_[face * kBakedCount + k];
}

// The inverse of atlas_codepoints(): 233 gives 95 + 73 = 168. Characters outside the atlas, tabs
// included, become '?'.
int FontAtlas::glyph_index(uint32_t cp) const {
    if (cp >= 32 && cp <= 126) return static_cast<int>(cp - 32);
    if (cp >= 160 && cp <= 255) return kAscii + static_cast<int>(cp - 160);
    const auto* end = std::end(kExtraCodepoints);
    // The binary search needs kExtraCodepoints in ascending order.
    const auto* it = std::lower_bound(std::begin(kExtraCodepoints), end, cp);
    if (it != end && *it == cp) {
        return kAscii + kLatin1 + static_cast<int>(it - std::begin(kExtraCodepoints));
    }
    return '?' - 32;
}

// Adds up advances without kerning, as layout() does, so both agree on a line's width. A newline
// counts as nothing.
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
    // Without an atlas the size itself stands in, so callers still get a usable spacing.
    if (!ready()) return size;
    const Baked& b = pick(size, bold);
    return b.line * size / b.size;
}

// Handles one '\n' paragraph per round. Empty text gives one empty line and "a\n" gives two, so
// blank lines keep their height.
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
            // Doubled spaces inside a line survive as empty words, while spaces at its start
            // vanish because line is still empty.
            std::string candidate =
                line.empty() ? std::string(word) : line + " " + std::string(word);
            // The first word is taken unmeasured; the loop below splits it if it is too wide.
            if (line.empty() || measure(candidate, size, bold) <= max_width) {
                line = std::move(candidate);
            } else {
                lines.push_back(std::move(line));
                line = std::string(word);
            }
            // A line of one character is never split, so this ends even when max_width is narrower
            // than any glyph.
            while (measure(line, size, bold) > max_width && utf8_length_at(line, 0) < line.size()) {
                // Keep as many characters as fit (at least one) and carry the rest.
                size_t cut = 0;
                // With characters 20 wide and a limit of 50, this stops after two, since a third
                // would make 60.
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
                // The rest stays in line, so the next word can still join it.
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

// Appends to out without clearing it, so several texts can share one batch.
int FontAtlas::layout(std::string_view s, float size, bool bold, const PixelRect& rect, Align align,
                      std::vector<GlyphQuad>* out) const {
    if (!ready() || s.empty() || size <= 0) return 0;
    const Baked& b = pick(size, bold);
    float scale = size / b.size;
    // A rectangle with no width is treated as one pixel wide, which puts about one character on
    // each line.
    std::vector<std::string> lines = wrap(s, size, bold, std::max(rect.w, 1.0f));
    float line_h = b.line * scale;
    // Two lines of 30 in a rectangle 100 high start 20 below its top. Text taller than the
    // rectangle sticks out equally above and below.
    float top = rect.y + (rect.h - line_h * lines.size()) * 0.5f;
    float inv_w = 1.0f / width_, inv_h = 1.0f / height_;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        float w = measure(line, size, bold);
        float x = align == Align::Left    ? rect.x
                  : align == Align::Right ? rect.x + rect.w - w
                                          : rect.x + (rect.w - w) * 0.5f;
        x = std::round(x);
        // Line starts and baselines snap to whole pixels; the pen is not rounded between glyphs,
        // so rounding errors do not pile up along a line.
        float baseline = std::round(top + line_h * n + b.ascent * scale);
        for (size_t i = 0; i < line.size();) {
            const Glyph& c = b.chars[glyph_index(next_codepoint(line, &i))];
            // Glyphs without ink have an empty box: they add no quad and just move the pen.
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
