/*
 * Checks the arithmetic that places interface rectangles: resolve turns an anchor, a parent
 * rectangle and a scale into pixels, and ui_scale derives that scale from the window size. Both
 * are tested against tables of worked results, then together on a wide window.
 */
#include <gtest/gtest.h>

#include "host/window/draw_list.h"

namespace slog::gfx {
namespace {

// An anchor lists two corner fractions of the parent, then four offsets. Where an axis has
// different fractions the offsets are insets from both edges; where they are equal they are the
// centre's shift and the size.
struct AnchorCase {
    const char* name;
    UiAnchor anchor;
    PixelRect parent;
    float scale;
    PixelRect want;
};

TEST(UiAnchor, ResolvesStretchedPointAndMixedAxes) {
    const PixelRect screen{0, 0, 1280, 720};
    // Top-right point: the centre is 1280 - 60 = 1220 and the width 100, so x = 1170. In the
    // clamped case the left edge is 512 + 200 = 712 and the right 768 - 200 = 568, so the width
    // becomes 0 and x stays 712.
    const AnchorCase cases[] = {
        {"full stretch, no offsets", {0, 0, 1, 1, 0, 0, 0, 0}, screen, 1, {0, 0, 1280, 720}},
        {"full stretch, insets", {0, 0, 1, 1, 10, 20, 30, 40}, screen, 1, {10, 20, 1240, 660}},
        {"insets scale", {0, 0, 1, 1, 10, 20, 30, 40}, screen, 0.5f, {5, 10, 1260, 690}},
        {"point at centre: centred rect",
         {0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 200, 100},
         screen,
         1,
         {540, 310, 200, 100}},
        {"point at top-right, moved in",
         {1, 0, 1, 0, -60, 40, 100, 50},
         screen,
         1,
         {1170, 15, 100, 50}},
        {"point, scaled", {1, 0, 1, 0, -60, 40, 100, 50}, screen, 0.5f, {1225, 7.5f, 50, 25}},
        {"bottom bar: stretch x, point y",
         {0, 1, 1, 1, 20, -50, 20, 100},
         screen,
         1,
         {20, 620, 1240, 100}},
        {"inside an offset parent",
         {0.5f, 0, 1, 1, 0, 0, 0, 0},
         {100, 50, 400, 200},
         1,
         {300, 50, 200, 200}},
        {"insets wider than the span clamp to empty",
         {0.4f, 0, 0.6f, 1, 200, 0, 200, 0},
         screen,
         1,
         {712, 0, 0, 720}},
    };
    for (const AnchorCase& c : cases) {
        PixelRect r = resolve(c.anchor, c.parent, c.scale);
        EXPECT_FLOAT_EQ(r.x, c.want.x) << c.name;
        EXPECT_FLOAT_EQ(r.y, c.want.y) << c.name;
        EXPECT_FLOAT_EQ(r.w, c.want.w) << c.name;
        EXPECT_FLOAT_EQ(r.h, c.want.h) << c.name;
    }
}

TEST(UiAnchor, ScaleKeepsTheReferenceCanvasInsideAnyWindow) {
    struct Case {
        int w, h;
        float want;
    } cases[] = {
        {1280, 720, 1},       {1920, 1080, 1.5f}, {640, 360, 0.5f},  // 16:9
        {1024, 768, 0.8f},                                           // 4:3: width bound
        {2560, 720, 1},                                              // ultra-wide: height bound
        {720, 1280, 0.5625f},                                        // portrait
        {0, 720, 1},          {1280, -5, 1},                         // minimised: harmless
    };
    for (const Case& c : cases) {
        // The smaller of w / 1280 and h / 720 wins: 1024x768 gives 0.8 against 1.07. A size of
        // zero or less gives 1.
        float s = ui_scale(c.w, c.h);
        EXPECT_FLOAT_EQ(s, c.want) << c.w << "x" << c.h;
        if (c.w > 0 && c.h > 0) {
            EXPECT_LE(1280 * s, c.w + 1e-3f);
            EXPECT_LE(720 * s, c.h + 1e-3f);
        }
    }
}

TEST(UiAnchor, CornerItemsStayInTheirCornerOnAWiderWindow) {
    // A 16:9 layout's top-right button on a 21:9 window: same size, still flush right.
    UiAnchor button{1, 0, 1, 0, -60, 40, 100, 50};
    PixelRect window{0, 0, 2520, 1080};
    float s = ui_scale(2520, 1080);
    PixelRect r = resolve(button, window, s);
    // The scale is min(1.97, 1.5) = 1.5. The button's centre is 60 units in and half its width is
    // 50, leaving a gap of 10 units, or 15 pixels.
    EXPECT_FLOAT_EQ(r.x + r.w, 2520 - 10 * s);
    EXPECT_FLOAT_EQ(r.w, 150);
}

}  // namespace
}  // namespace slog::gfx
