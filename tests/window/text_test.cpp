/*
 * Checks that text becomes correct quads and vertices, using the real font files. One group of
 * tests shares a single loaded atlas and only reads it, covering measuring, wrapping, aligning,
 * UTF-8 decoding and the vertex batch built on top. The other group writes damaged copies of the
 * font into a scratch folder and loads each into a fresh atlas, expecting either a usable result
 * or a refusal that names the file. The fallback through a list of font choices is tested there
 * too, and the index pattern for quads comes last.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "host/window/text.h"
#include "host/window/ui_batch.h"
#include "window/test_support.h"

namespace slog::gfx {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Regular face first, bold second, the order FontFiles expects when it is filled by position.
FontFiles game_fonts() {
    return {(test::fonts_dir() / "DejaVuSans.ttf").string(),
            (test::fonts_dir() / "DejaVuSans-Bold.ttf").string()};
}

class Text : public ::testing::Test {
  protected:
    // The atlas is loaded once for the whole suite, so a test here must not reload or change it.
    // Tests that need a failing or different load make their own FontAtlas.
    static void SetUpTestSuite() {
        font_ = new FontAtlas;
        std::string err;
        ASSERT_TRUE(font_->load(game_fonts(), &err)) << err;
    }
    static void TearDownTestSuite() {
        delete font_;
        font_ = nullptr;
    }
    static FontAtlas* font_;
};
FontAtlas* Text::font_ = nullptr;

TEST_F(Text, MissingFontFileIsAnError) {
    FontAtlas f;
    std::string err;
    EXPECT_FALSE(f.load({"/nonexistent/font.ttf", ""}, &err));
    EXPECT_NE(err.find("/nonexistent/font.ttf: no such file"), std::string::npos) << err;
    EXPECT_FALSE(f.ready());
    std::vector<GlyphQuad> quads;
    // Laying out with an atlas that never loaded must be harmless: zero lines and no quads, so a
    // caller can go on without text.
    EXPECT_EQ(f.layout("hi", 20, false, {0, 0, 100, 40}, Align::Left, &quads), 0);
    EXPECT_TRUE(quads.empty());
}

TEST_F(Text, AtlasHasAWhiteTexelAndFitsSmallGpus) {
    EXPECT_LE(font_->width(), 2048);
    EXPECT_LE(font_->height(), 2048);
    // Truncating the coordinate times the atlas size gives the texel that holds it. The pixels are
    // one byte per texel, row by row, hence y * width + x.
    int x = static_cast<int>(font_->white_u() * font_->width());
    int y = static_cast<int>(font_->white_v() * font_->height());
    EXPECT_EQ(font_->pixels()[static_cast<size_t>(y) * font_->width() + x], 255);
}

TEST_F(Text, MeasureScalesWithSizeAndBoldIsWider) {
    float w20 = font_->measure("Deliver the logs", 20);
    float w40 = font_->measure("Deliver the logs", 40);
    EXPECT_GT(w20, 50);
    // Doubling the size need not double the width exactly, so 8% of the larger width is allowed:
    // if w40 is 300, twice w20 may lie between 276 and 324.
    EXPECT_NEAR(w40, 2 * w20, 0.08f * w40);
    EXPECT_GT(font_->measure("Deliver the logs", 20, true), w20);
    EXPECT_GT(font_->line_height(30), 30 * 0.95f);
    EXPECT_EQ(font_->measure("", 20), 0);
}

TEST_F(Text, WrapKeepsLinesInsideTheWidth) {
    const float size = 24;
    std::string text = "Take the truck over the hill and bring the crates to the farm";
    // One spare pixel lets the fourth word fit despite rounding, but is far too little for a space
    // and another word, so the first break is known in advance.
    float width = font_->measure("Take the truck over", size) + 1;
    std::vector<std::string> lines = font_->wrap(text, size, false, width);
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Take the truck over");
    std::string joined;
    for (const std::string& l : lines) {
        EXPECT_LE(font_->measure(l, size), width) << l;
        // Joining with single spaces must give the text back, which shows that a break consumes
        // just the space it replaces and loses no word.
        joined += (joined.empty() ? "" : " ") + l;
    }
    EXPECT_EQ(joined, text);
}

TEST_F(Text, WrapBreaksLongWordsAndHonoursNewlines) {
    // With no space to break at, the word has to be split between letters. The pieces are joined
    // without a separator below, so an added hyphen or a dropped letter would show.
    std::vector<std::string> lines = font_->wrap("Slogmiremudmudmud", 24, false, 60);
    ASSERT_GT(lines.size(), 1u);
    std::string joined;
    for (const std::string& l : lines) {
        EXPECT_FALSE(l.empty());
        EXPECT_LE(font_->measure(l, 24), 60);
        joined += l;
    }
    EXPECT_EQ(joined, "Slogmiremudmudmud");

    // At 1000 pixels nothing wraps by width, so only the newlines split the text, and the two in a
    // row must leave an empty line between them.
    EXPECT_EQ(font_->wrap("one\ntwo\n\nfour", 24, false, 1000),
              (std::vector<std::string>{"one", "two", "", "four"}));
    // A box narrower than one letter still shows each letter once.
    EXPECT_EQ(font_->wrap("WW", 24, false, 1).size(), 2u);
}

TEST_F(Text, LayoutAlignsInsideTheRectAndCentresVertically) {
    const PixelRect rect{100, 50, 400, 80};
    // Returns the box around all the glyph quads of one aligned line. The corners start at
    // opposite extremes so that the first quad replaces them.
    auto bounds = [&](Align a) {
        std::vector<GlyphQuad> q;
        EXPECT_EQ(font_->layout("Level 3", 30, false, rect, a, &q), 1);
        PixelRect b{1e9f, 1e9f, 0, 0};
        float x1 = -1e9f, y1 = -1e9f;
        for (const GlyphQuad& g : q) {
            b.x = std::min(b.x, g.x0), b.y = std::min(b.y, g.y0);
            x1 = std::max(x1, g.x1), y1 = std::max(y1, g.y1);
        }
        b.w = x1 - b.x, b.h = y1 - b.y;
        return b;
    };
    PixelRect left = bounds(Align::Left), centre = bounds(Align::Centre),
              right = bounds(Align::Right);
    // A few pixels are allowed because a glyph's quad need not begin or end exactly where its
    // advance does. The rectangle spans x 100 to 500, so its centre is 300.
    EXPECT_NEAR(left.x, rect.x, 4);
    EXPECT_NEAR(right.x + right.w, rect.x + rect.w, 4);
    EXPECT_NEAR(centre.x + centre.w * 0.5f, rect.x + rect.w * 0.5f, 3);
    for (PixelRect b : {left, centre, right}) {
        EXPECT_GE(b.y, rect.y);
        EXPECT_LE(b.y + b.h, rect.y + rect.h);
        // The rectangle's middle is y = 50 + 40 = 90, so the glyph box may be centred anywhere
        // from 84 to 96.
        EXPECT_NEAR(b.y + b.h * 0.5f, rect.y + rect.h * 0.5f, 6);
    }
}

TEST_F(Text, Utf8IsDecodedAndBadBytesDoNotBreakLayout) {
    std::vector<GlyphQuad> q;
    font_->layout("Caf\xC3\xA9", 24, false, {0, 0, 300, 40}, Align::Left, &q);
    EXPECT_EQ(q.size(), 4u);  // é is one glyph
    q.clear();
    // 0xFF can never start a UTF-8 character, and 0xC3 announces a second byte that the string
    // does not have. The decoder must step one byte past each and stop at the end: 'a' plus two
    // makes three.
    font_->layout("a\xFF\xC3", 24, false, {0, 0, 300, 40}, Align::Left, &q);
    EXPECT_EQ(q.size(), 3u);  // each bad byte shows as one '?'
}

TEST_F(Text, UiBatchDrawsPanelsTextAndPicturesInOrder) {
    std::vector<UiItem> items(3);
    items[0].rect = {0, 0, 100, 50};
    items[0].color = {0, 0, 1, 1};
    items[1].rect = {0, 0, 100, 50};
    items[1].text = "Hi";
    items[2].rect = {10, 10, 40, 60};
    items[2].has_image = true;
    items[2].image = "star";
    std::vector<UiVertex> all, star;
    // The star is also built alone, so the count below does not depend on how many vertices the
    // picture takes.
    build_ui(items, *font_, &all);
    build_ui({items[2]}, *font_, &star);
    ASSERT_EQ(all.size() % 4, 0u);
    // Four vertices for the panel, four for each of the two letters, then the star. The text item
    // sets no colour of its own and must add no panel quad.
    ASSERT_EQ(all.size(), 4u + 2 * 4 + star.size());
    EXPECT_EQ(all[0].b, 255);  // the panel comes first, then the glyphs, then the star
    EXPECT_EQ(all[0].r, 0);
    EXPECT_EQ(all[4].r, 255);  // white text
    for (const UiVertex& v : star) {
        EXPECT_GT(v.r, 200);  // gold
        EXPECT_LT(v.b, 100);
        // The item is 40 wide and 60 high, so the square has side 40 and the spare 20 is split
        // above and below: x runs from 10 to 50 and y from 20 to 60.
        EXPECT_GE(v.x, 10 - 1e-3f);  // a square fitted into the rectangle
        EXPECT_LE(v.x, 50 + 1e-3f);
        EXPECT_GE(v.y, 20 - 1e-3f);
        EXPECT_LE(v.y, 60 + 1e-3f);
    }
    // Tinting multiplies the picture's colours; an invisible panel with no text adds nothing.
    items[2].color = {0, 0, 0, 1};
    build_ui({items[2]}, *font_, &star);
    EXPECT_EQ(star[0].r, 0);
    std::vector<UiItem> none(1);
    none[0].rect = {0, 0, 10, 10};
    // The vector still holds the earlier batch, so finding it empty also shows that build_ui
    // replaces its output instead of appending.
    build_ui(none, *font_, &all);
    EXPECT_TRUE(all.empty());
}

// A scratch folder for damaged copies of the game's font.
class DamagedFont : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep tests running in parallel out of each other's folder;
        // clearing it first removes anything left under the same name.
        dir_ = fs::temp_directory_path() /
               ("slog-font-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        real_ = test::read_bytes(game_fonts().regular);
        // read_bytes gives an empty vector for a file it cannot open, and the tests below index
        // and cut at fixed offsets. A fatal failure here keeps the test body from running.
        ASSERT_GT(real_.size(), 700000u) << game_fonts().regular;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Offset and length of a table, from the font's table directory.
    std::pair<size_t, size_t> table(const char* tag) const {
        // Font files store numbers high byte first, so they are assembled byte by byte, whatever
        // the host's byte order.
        auto u16 = [&](size_t o) { return size_t(real_[o]) << 8 | real_[o + 1]; };
        auto u32 = [&](size_t o) { return u16(o) << 16 | u16(o + 2); };
        for (size_t i = 0, n = u16(4); i < n; ++i) {
            // The table count is at byte 4 and the records start at byte 12, 16 bytes each: tag,
            // checksum, offset, length. That puts the offset at rec + 8 and the length at rec +
            // 12.
            size_t rec = 12 + 16 * i;
            if (std::memcmp(&real_[rec], tag, 4) == 0) return {u32(rec + 8), u32(rec + 12)};
        }
        ADD_FAILURE() << "no table " << tag;
        return {0, 0};
    }

    std::string write(const std::string& name, const Bytes& bytes) {
        fs::path file = dir_ / name;
        test::write_bytes(file, bytes);
        return file.string();
    }

    fs::path dir_;
    Bytes real_;
};

// Every damaged copy either loads into an atlas that lays out sane quads, or is refused with the
// file named and nothing left half-built. The sanitizer build runs this too.
TEST_F(DamagedFont, EitherLoadsWholeOrIsRefusedNamingTheFile) {
    // The min matters because resize would otherwise pad a short file with zeros instead of
    // leaving it alone.
    auto truncate = [](size_t n) { return [n](Bytes& b) { b.resize(std::min(n, b.size())); }; };
    // The table is looked up at once in the intact font; the returned function keeps the offsets
    // by value and writes only to the copy it is given.
    auto fill = [this](const char* tag, size_t skip, unsigned char v) {
        auto [off, len] = table(tag);
        return [=](Bytes& b) { std::fill_n(b.begin() + off + skip, len - skip, v); };
    };
    auto [hhea, hhea_len] = table("hhea");
    auto [glyf, glyf_len] = table("glyf");
    auto [prep, prep_len] = table("prep");
    struct Case {
        std::string name;
        std::function<void(Bytes&)> damage;
        bool refused;  // must be refused; otherwise either outcome is fine
    };
    std::vector<Case> cases = {
        {"empty", truncate(0), true},
        {"header only", truncate(12), true},
        {"inside the table directory", truncate(100), true},
        // Once a crash in one start in four, and a broken face that the atlas packer wrote
        // through a null pointer for.
        {"20000 bytes", truncate(20000), true},
        {"300000 bytes", truncate(300000), true},
        {"cut inside the last table", truncate(prep + prep_len / 2), false},
        {"outlines overwritten", fill("glyf", 0, 0xFF), true},
        {"glyph locations past the end", fill("loca", 0, 0xFF), true},
        {"advances of 32 ems", fill("hmtx", 0, 0xFF), true},
        {"ascent below descent",
         [hhea](Bytes& b) {
             b[hhea + 4] = 0x80, b[hhea + 5] = 0;  // ascender -32768
             b[hhea + 6] = 0, b[hhea + 7] = 0;     // descender 0
         },
         true},
    };
    // Scattered bytes in the outlines: shapes FreeType parses into anything at all.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        cases.push_back({"outline bytes changed, seed " + std::to_string(seed),
                         [=](Bytes& b) {
                             // mt19937 gives the same sequence everywhere, so the seed in the case
                             // name is enough to reproduce the damage. Positions may repeat, so at
                             // most 40 bytes change.
                             std::mt19937 rng(seed);
                             for (int k = 0; k < 40; ++k)
                                 b[glyf + rng() % glyf_len] = static_cast<unsigned char>(rng());
                         },
                         false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy, so damage does not add up from one case to the next.
        Bytes bytes = real_;
        c.damage(bytes);
        std::string file = write("DejaVuSans.ttf", bytes);
        FontAtlas f;
        std::string err;
        bool ok = f.load({file, ""}, &err);
        std::vector<GlyphQuad> quads;
        // Layout runs before the result is looked at, so a refused atlas is exercised as well and
        // must return no lines.
        int lines = f.layout("Level 3 ok", 24, false, {0, 0, 400, 40}, Align::Left, &quads);
        if (!ok) {
            EXPECT_NE(err.find("cannot use font " + file + ": "), std::string::npos) << err;
            EXPECT_FALSE(f.ready());
            EXPECT_EQ(lines, 0);
            continue;
        }
        EXPECT_FALSE(c.refused) << "loaded";
        ASSERT_TRUE(f.ready());
        EXPECT_GE(lines, 1);
        for (const GlyphQuad& q : quads) {
            for (float v : {q.x0, q.y0, q.x1, q.y1}) {
                EXPECT_TRUE(std::isfinite(v));
                // The text is laid out in a 400 by 40 box at the origin, so a coordinate beyond
                // 1000 can only come from nonsense metrics.
                EXPECT_LT(std::abs(v), 1000);
            }
            // Texture coordinates outside 0 to 1 would sample beyond the atlas.
            for (float v : {q.u0, q.v0, q.u1, q.v1}) {
                EXPECT_GE(v, 0);
                EXPECT_LE(v, 1);
            }
        }
    }
}

TEST_F(DamagedFont, ABrokenChoiceGivesWayToTheNextWithOneLine) {
    Bytes cut(real_.begin(), real_.begin() + 20000);
    std::string broken = write("DejaVuSans.ttf", cut);
    std::string missing = (dir_ / "nothing.ttf").string();
    FontFiles real = game_fonts();
    // Choices are tried in order: a cut regular face with a good bold one, a file that does not
    // exist, then the real pair.
    std::vector<FontFiles> choices = {{broken, real.bold}, {missing, ""}, real};

    FontAtlas f;
    std::string problem, err;
    ASSERT_TRUE(f.load_first(choices, &problem, &err)) << err;
    EXPECT_EQ(problem.find('\n'), std::string::npos);
    EXPECT_NE(problem.find("cannot use font " + broken), std::string::npos) << problem;
    EXPECT_NE(problem.find("; drawing text with " + real.regular), std::string::npos) << problem;
    // The one-line report covers the first choice that failed and the one finally used; the
    // missing file in between is left out.
    EXPECT_EQ(problem.find(missing), std::string::npos) << problem;
    FontAtlas same;
    ASSERT_TRUE(same.load(real, &err)) << err;
    // The fallback must measure exactly like an atlas loaded straight from the real pair.
    EXPECT_EQ(f.measure("Deliver the logs", 24, true), same.measure("Deliver the logs", 24, true));

    // A damaged bold face spoils its choice too: bold text would have nothing to draw with.
    problem.clear();
    std::vector<FontFiles> bold_broken = {{real.regular, broken}, real};
    ASSERT_TRUE(f.load_first(bold_broken, &problem, &err)) << err;
    EXPECT_NE(problem.find("cannot use font " + broken), std::string::npos) << problem;

    // When nothing reads, every fault is named and no atlas is left over.
    problem.clear();
    // Only the broken and the missing choice are offered. The atlas still holds a font from the
    // call before, so it must be emptied on failure, and the faults go to err, not to problem.
    EXPECT_FALSE(f.load_first(std::span(choices).first(2), &problem, &err));
    EXPECT_FALSE(f.ready());
    EXPECT_TRUE(problem.empty());
    EXPECT_NE(err.find(broken), std::string::npos) << err;
    EXPECT_NE(err.find(missing + ": no such file"), std::string::npos) << err;

    // The first choice loading is no problem at all.
    ASSERT_TRUE(f.load_first(std::span(choices).last(1), &problem, &err)) << err;
    EXPECT_TRUE(problem.empty()) << problem;
}

TEST(UiQuads, IndicesMakeTwoTrianglesPerQuad) {
    // Each quad owns four vertices and is split along the diagonal from its first to its third;
    // quad k adds 4 * k to the pattern 0, 1, 2, 0, 2, 3.
    EXPECT_EQ(quad_indices(2), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_TRUE(quad_indices(0).empty());
}

}  // namespace
}  // namespace slog::gfx
