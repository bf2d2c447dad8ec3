/*
 * Flattens a list of UI items into one vertex list in which each run of four vertices is a quad.
 * build_ui() walks the items in order and, through Batch, appends an item's panel or picture and
 * then its text, so later geometry covers earlier geometry. Pictures are chosen by name and
 * assembled from fans, rings and quads around the centre of the item's rectangle. quad_indices()
 * supplies the matching triangle indices and relies on every shape having added its vertices in
 * fours.
 */
#include "host/window/ui_batch.h"

#include <algorithm>
#include <cmath>

namespace slog::gfx {

namespace {

// Multiplies alpha as well as colour, so a half-transparent tint fades the whole picture and a
// white, opaque tint leaves it unchanged.
Rgba mul(Rgba a, Rgba b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Appends to a vertex list it does not own, so `out` has to outlive it. Plain shapes give all
// their corners the same atlas point, which leaves the vertex colour to decide how they look.
struct Batch {
    std::vector<UiVertex>* out;
    float wu, wv;  // white texel

    void vert(float x, float y, float u, float v, Rgba c) {
        out->push_back({x, y, u, v, to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)});
    }
    // Everything is a quad of four corners in order around its edge; a triangle repeats its
    // last corner.
    void tri(float x0, float y0, float x1, float y1, float x2, float y2, Rgba c) {
        vert(x0, y0, wu, wv, c);
        vert(x1, y1, wu, wv, c);
        vert(x2, y2, wu, wv, c);
        // With the 0-1-2 and 0-2-3 split of quad_indices(), the repeated corner gives the second
        // triangle no area, and the vertex count stays a multiple of four.
        vert(x2, y2, wu, wv, c);
    }
    void rect(float x, float y, float w, float h, Rgba c) {
        vert(x, y, wu, wv, c);
        vert(x + w, y, wu, wv, c);
        vert(x + w, y + h, wu, wv, c);
        vert(x, y + h, wu, wv, c);
    }
    void glyph(const GlyphQuad& q, Rgba c) {
        vert(q.x0, q.y0, q.u0, q.v0, c);
        vert(q.x1, q.y0, q.u1, q.v0, c);
        vert(q.x1, q.y1, q.u1, q.v1, c);
        vert(q.x0, q.y1, q.u0, q.v1, c);
    }
    void quad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
              Rgba c) {
        vert(x0, y0, wu, wv, c);
        vert(x1, y1, wu, wv, c);
        vert(x2, y2, wu, wv, c);
        vert(x3, y3, wu, wv, c);
    }
    // A closed fan around (cx, cy) through `n` rim points, two triangles per quad.
    void fan(float cx, float cy, const float* rim, int n, Rgba c) {
        // Each step covers two rim edges. With n = 10 the last step is i = 8, whose m = 9 and e =
        // 0 close the fan. With an odd n, such as 5, i = 4 has one edge left, from point 4 back to
        // point 0, and takes the triangle branch.
        for (int i = 0; i < n; i += 2) {
            int a = i, m = (i + 1) % n, e = (i + 2) % n;
            if (i + 1 == n) {
                tri(cx, cy, rim[a * 2], rim[a * 2 + 1], rim[m * 2], rim[m * 2 + 1], c);
            } else {
                quad(cx, cy, rim[a * 2], rim[a * 2 + 1], rim[m * 2], rim[m * 2 + 1], rim[e * 2],
                     rim[e * 2 + 1], c);
            }
        }
    }
    // Filled ring between radii r0 < r1 (r0 = 0 makes a disc).
    void ring(float cx, float cy, float r0, float r1, Rgba c, int segments = 28) {
        float rim[2 * 64];
        // The rim array holds 64 points of two floats, so the clamp is what keeps the writes below
        // inside it.
        segments = std::min(segments, 64);
        for (int i = 0; i < segments; ++i) {
            float a = 2 * kPi * i / segments;
            rim[i * 2] = cx + std::cos(a) * r1;
            rim[i * 2 + 1] = cy + std::sin(a) * r1;
        }
        if (r0 <= 0) {
            fan(cx, cy, rim, segments, c);
            return;
        }
        // The inner edge is the outer rim pulled towards the centre by this ratio, which spares a
        // second round of sines and cosines.
        float k = r0 / r1;
        for (int i = 0; i < segments; ++i) {
            int j = (i + 1) % segments;
            float x0 = rim[i * 2], y0 = rim[i * 2 + 1], x1 = rim[j * 2], y1 = rim[j * 2 + 1];
            quad(x0, y0, x1, y1, cx + (x1 - cx) * k, cy + (y1 - cy) * k, cx + (x0 - cx) * k,
                 cy + (y0 - cy) * k, c);
        }
    }
};

// Pictures are drawn from shapes, in a square fitted and centred in the rectangle.
void picture(Batch& b, const std::string& name, const PixelRect& r, Rgba tint, float angle) {
    float size = std::min(r.w, r.h);
    // From here `s` is half the side of the fitted square: a 100 by 40 rectangle gives s = 20, and
    // the shapes below are fractions of it.
    float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f, s = size * 0.5f;
    if (name == "star") {
        Rgba c = mul({1.0f, 0.82f, 0.2f, 1}, tint);
        float pts[20];
        for (int i = 0; i < 10; ++i) {
            // Window y grows downwards, so starting at -pi/2 puts the first point at the top.
            // Points follow every 36 degrees, odd ones pulled in to 0.42 of the radius.
            float a = -kPi / 2 + kPi * i / 5;
            float rad = (i % 2 ? 0.42f : 1.0f) * s;
            pts[i * 2] = cx + std::cos(a) * rad;
            pts[i * 2 + 1] = cy + std::sin(a) * rad;
        }
        b.fan(cx, cy, pts, 10, c);
    } else if (name == "coin") {
        b.ring(cx, cy, 0, s, mul({0.85f, 0.65f, 0.12f, 1}, tint));
        b.ring(cx, cy, 0, s * 0.78f, mul({1.0f, 0.82f, 0.25f, 1}, tint));
        b.rect(cx - s * 0.12f, cy - s * 0.45f, s * 0.24f, s * 0.9f,
               mul({0.85f, 0.65f, 0.12f, 1}, tint));
    } else if (name == "arrow" || name == "arrow_left") {
        Rgba c = mul({1, 1, 1, 1}, tint);
        float d = name == "arrow" ? s : -s;  // x extent: "arrow_left" is its mirror image
        // With s = 10 the shaft runs from cx - 9 to cx + 1, where the head begins. For the
        // mirrored arrow d is negative, so the rectangle gets a negative width and its corners run
        // the other way round.
        b.rect(cx - d * 0.9f, cy - s * 0.22f, d * 1.0f, s * 0.44f, c);
        b.tri(cx + 0.1f * d, cy - s * 0.65f, cx + 0.95f * d, cy, cx + 0.1f * d, cy + s * 0.65f, c);
    } else if (name == "wheel") {
        b.ring(cx, cy, s * 0.62f, s, mul({0.12f, 0.12f, 0.13f, 1}, tint));
        b.ring(cx, cy, 0, s * 0.62f, mul({0.62f, 0.63f, 0.66f, 1}, tint));
        b.ring(cx, cy, 0, s * 0.18f, mul({0.3f, 0.3f, 0.32f, 1}, tint), 16);
    } else if (name == "pedal") {
        Rgba body = mul({0.55f, 0.56f, 0.6f, 1}, tint), ridge = mul({0.3f, 0.3f, 0.33f, 1}, tint);
        b.rect(cx - s * 0.55f, cy - s, s * 1.1f, s * 2, body);
        for (int i = 0; i < 4; ++i) {
            // With s = 20 the ridges start at cy - 15, - 6, + 3 and + 12 and are 3 high, so the
            // last ends at cy + 15 and the set is centred.
            b.rect(cx - s * 0.4f, cy - s * 0.75f + i * s * 0.45f, s * 0.8f, s * 0.15f, ridge);
        }
    } else if (name == "mud" || name == "drop") {
        // A splat: one lumpy fan (no overlaps, so a see-through tint stays even); a drop is round.
        Rgba c = mul({1, 1, 1, 1}, tint);
        const bool mud = name == "mud";
        constexpr int kSegments = 24;
        auto rad = [&](int i) {
            float a = 2 * kPi * i / kSegments;
            if (!mud) return s * 0.7f;
            // The sines can take the factor no lower than 0.44 and no higher than 1, so the splat
            // stays inside the square. Whole multiples of the angle make the outline meet itself
            // after a full turn.
            return s * (0.72f + 0.18f * std::sin(3 * a) + 0.1f * std::sin(5 * a + 1));
        };
        for (int i = 0; i < kSegments; ++i) {
            float a0 = 2 * kPi * i / kSegments, a1 = 2 * kPi * (i + 1) / kSegments;
            float r0 = rad(i), r1 = rad(i + 1);
            b.tri(cx, cy, cx + std::cos(a0) * r0, cy + std::sin(a0) * r0, cx + std::cos(a1) * r1,
                  cy + std::sin(a1) * r1, c);
        }
    } else if (name == "pointer") {
        // An arrowhead with a notched tail, turned `angle` clockwise from pointing up.
        Rgba c = mul({1, 0.86f, 0.2f, 1}, tint), rim = mul({0.1f, 0.1f, 0.1f, 1}, tint);
        float sn = std::sin(angle), cs = std::cos(angle);
        auto at = [&](float x, float y, float k) {  // (x, y): up is -y; k scales about the centre
            // With y pointing down this turns clockwise: at 90 degrees the tip (0, -0.95) goes to
            // (0.95, 0), pointing right.
            return std::pair{cx + (x * cs - y * sn) * s * k, cy + (x * sn + y * cs) * s * k};
        };
        // The dark shape is drawn at full size first and the coloured one over it at 0.8, which
        // leaves the dark border showing.
        for (auto [k, col] : {std::pair{1.0f, rim}, std::pair{0.8f, c}}) {
            auto [tx, ty] = at(0, -0.95f, k);
            auto [lx, ly] = at(-0.7f, 0.75f, k);
            auto [nx, ny] = at(0, 0.35f, k);
            auto [rx, ry] = at(0.7f, 0.75f, k);
            // The tip has to be corner 0 and the notch corner 2, because quads are split along
            // that diagonal. A split from left to right would fill in the notch.
            b.quad(tx, ty, rx, ry, nx, ny, lx, ly, col);
        }
    } else if (name == "seatbelt") {
        // A badge with a strap across it from the shoulder down, and the buckle at the hip.
        b.ring(cx, cy, 0, s, mul({0.16f, 0.17f, 0.2f, 1}, tint));
        Rgba strap = mul({0.95f, 0.75f, 0.2f, 1}, tint);
        float w = s * 0.16f;
        b.quad(cx - s * 0.55f - w, cy - s * 0.6f, cx - s * 0.55f + w, cy - s * 0.6f,
               cx + s * 0.5f + w, cy + s * 0.55f, cx + s * 0.5f - w, cy + s * 0.55f, strap);
        b.rect(cx + s * 0.22f, cy + s * 0.3f, s * 0.42f, s * 0.3f,
               mul({0.8f, 0.8f, 0.84f, 1}, tint));
    } else {
        // Any other name, an empty one included, gets a diamond made of two triangles.
        Rgba c = mul({1, 1, 1, 1}, tint);
        b.tri(cx, cy - s, cx + s, cy, cx, cy + s, c);
        b.tri(cx, cy - s, cx, cy + s, cx - s, cy, c);
    }
}

}  // namespace

void build_ui(const std::vector<UiItem>& items, const FontAtlas& font, std::vector<UiVertex>* out) {
    out->clear();
    Batch b{out, font.white_u(), font.white_v()};
    std::vector<GlyphQuad> glyphs;
    for (const UiItem& item : items) {
        const PixelRect& r = item.rect;
        if (item.has_image) {
            // A fully transparent colour means "not tinted": the picture's own colours.
            Rgba tint = item.color.a > 0 ? item.color : Rgba{1, 1, 1, 1};
            picture(b, item.image, r, tint, item.angle);
        } else if (item.color.a > 0) {
            b.rect(r.x, r.y, r.w, r.h, item.color);
        }
        if (!item.text.empty() && item.text_color.a > 0 && font.ready()) {
            // The list is reused from item to item to save allocations, and is emptied so that
            // this item starts with no glyphs.
            glyphs.clear();
            // Any value other than 0 and 2 is centred.
            Align align = item.align == 0   ? Align::Left
                          : item.align == 2 ? Align::Right
                                            : Align::Centre;
            font.layout(item.text, item.text_size, item.bold, r, align, &glyphs);
            for (const GlyphQuad& q : glyphs) b.glyph(q, item.text_color);
        }
    }
}

std::vector<uint32_t> quad_indices(size_t quads) {
    std::vector<uint32_t> out;
    out.reserve(quads * 6);
    for (uint32_t q = 0; q < quads; ++q) {
        uint32_t b = q * 4;
        // Both triangles share the diagonal from corner 0 to corner 2. Quad 1 gives 4, 5, 6 and 4,
        // 6, 7.
        out.insert(out.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    return out;
}

}  // namespace slog::gfx
