#include <gtest/gtest.h>

#include "host/window/text.h"
#include "host/window/ui_batch.h"

namespace slog::gfx {
namespace {

class Text : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        font_ = new FontAtlas;
        std::string err;
        ASSERT_TRUE(font_->load(FontAtlas::default_files(), &err)) << err;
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
    EXPECT_NE(err.find("/nonexistent/font.ttf"), std::string::npos);
    EXPECT_FALSE(f.ready());
    std::vector<GlyphQuad> quads;
    EXPECT_EQ(f.layout("hi", 20, false, {0, 0, 100, 40}, Align::Left, &quads), 0);
    EXPECT_TRUE(quads.empty());
}

TEST_F(Text, AtlasHasAWhiteTexelAndFitsSmallGpus) {
    EXPECT_LE(font_->width(), 2048);
    EXPECT_LE(font_->height(), 2048);
    int x = static_cast<int>(font_->white_u() * font_->width());
    int y = static_cast<int>(font_->white_v() * font_->height());
    EXPECT_EQ(font_->pixels()[static_cast<size_t>(y) * font_->width() + x], 255);
}

TEST_F(Text, MeasureScalesWithSizeAndBoldIsWider) {
    float w20 = font_->measure("Deliver the logs", 20);
    float w40 = font_->measure("Deliver the logs", 40);
    EXPECT_GT(w20, 50);
    EXPECT_NEAR(w40, 2 * w20, 0.08f * w40);
    EXPECT_GT(font_->measure("Deliver the logs", 20, true), w20);
    EXPECT_GT(font_->line_height(30), 30 * 0.95f);
    EXPECT_EQ(font_->measure("", 20), 0);
}

TEST_F(Text, WrapKeepsLinesInsideTheWidth) {
    const float size = 24;
    std::string text = "Take the truck over the hill and bring the crates to the farm";
    float width = font_->measure("Take the truck over", size) + 1;
    std::vector<std::string> lines = font_->wrap(text, size, false, width);
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Take the truck over");
    std::string joined;
    for (const std::string& l : lines) {
        EXPECT_LE(font_->measure(l, size), width) << l;
        joined += (joined.empty() ? "" : " ") + l;
    }
    EXPECT_EQ(joined, text);
}

TEST_F(Text, WrapBreaksLongWordsAndHonoursNewlines) {
    std::vector<std::string> lines = font_->wrap("Slogmiremudmudmud", 24, false, 60);
    ASSERT_GT(lines.size(), 1u);
    std::string joined;
    for (const std::string& l : lines) {
        EXPECT_FALSE(l.empty());
        EXPECT_LE(font_->measure(l, 24), 60);
        joined += l;
    }
    EXPECT_EQ(joined, "Slogmiremudmudmud");

    EXPECT_EQ(font_->wrap("one\ntwo\n\nfour", 24, false, 1000),
              (std::vector<std::string>{"one", "two", "", "four"}));
    // A box narrower than one letter still shows each letter once.
    EXPECT_EQ(font_->wrap("WW", 24, false, 1).size(), 2u);
}

TEST_F(Text, LayoutAlignsInsideTheRectAndCentresVertically) {
    const PixelRect rect{100, 50, 400, 80};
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
    EXPECT_NEAR(left.x, rect.x, 4);
    EXPECT_NEAR(right.x + right.w, rect.x + rect.w, 4);
    EXPECT_NEAR(centre.x + centre.w * 0.5f, rect.x + rect.w * 0.5f, 3);
    for (PixelRect b : {left, centre, right}) {
        EXPECT_GE(b.y, rect.y);
        EXPECT_LE(b.y + b.h, rect.y + rect.h);
        EXPECT_NEAR(b.y + b.h * 0.5f, rect.y + rect.h * 0.5f, 6);
    }
}

TEST_F(Text, Utf8IsDecodedAndBadBytesDoNotBreakLayout) {
    std::vector<GlyphQuad> q;
    font_->layout("Caf\xC3\xA9", 24, false, {0, 0, 300, 40}, Align::Left, &q);
    EXPECT_EQ(q.size(), 4u);  // é is one glyph
    q.clear();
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
    build_ui(items, *font_, &all);
    build_ui({items[2]}, *font_, &star);
    ASSERT_EQ(all.size() % 4, 0u);
    ASSERT_EQ(all.size(), 4u + 2 * 4 + star.size());
    EXPECT_EQ(all[0].b, 255);  // the panel comes first, then the glyphs, then the star
    EXPECT_EQ(all[0].r, 0);
    EXPECT_EQ(all[4].r, 255);  // white text
    for (const UiVertex& v : star) {
        EXPECT_GT(v.r, 200);  // gold
        EXPECT_LT(v.b, 100);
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
    build_ui(none, *font_, &all);
    EXPECT_TRUE(all.empty());
}

TEST(UiQuads, IndicesMakeTwoTrianglesPerQuad) {
    EXPECT_EQ(quad_indices(2), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_TRUE(quad_indices(0).empty());
}

}  // namespace
}  // namespace slog::gfx
