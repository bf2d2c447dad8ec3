#pragma once
// One frame for the window to draw, in plain data: no engine types, no GL.
//
// Conventions: left-handed world, X right, Y up, +Z forward, metres. Rotations are unit
// quaternions. A camera looks along its own +Z with its own +Y up. Colours are linear 0..1.
#include <cstdint>
#include <string>
#include <vector>

#include "host/window/gmath.h"

namespace slog::gfx {

// Unit meshes centred on the origin; `Instance::scale` is the full size along each local axis.
enum class Shape : uint8_t {
    Box,       // 1 x 1 x 1 cube
    Cylinder,  // axis along Y, diameter 1, height 1
    Sphere,    // diameter 1
    Cone,      // base at y = -0.5, tip at y = +0.5, base diameter 1
    Wheel,     // cylinder with its axis along X, diameter 1, width 1
};
inline constexpr int kShapeCount = 5;

struct Instance {
    Shape shape = Shape::Box;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    Rgba color;  // a < 1 draws see-through, after everything opaque
};

enum Surface : uint8_t { kRoad = 0, kGrass = 1, kMud = 2, kWater = 3, kRock = 4 };

// A number no other Terrain object has had in this process: copies and assignments take a
// fresh one, so the renderer's cached mesh cannot be mistaken for that of a new Terrain that
// happens to sit at a freed one's address.
class TerrainSerial {
  public:
    TerrainSerial() : value_(next()) {}
    TerrainSerial(const TerrainSerial&) : value_(next()) {}
    TerrainSerial& operator=(const TerrainSerial&) {
        value_ = next();
        return *this;
    }
    uint64_t value() const { return value_; }

  private:
    static uint64_t next();
    uint64_t value_;
};

// Height field: sample (i, k) sits at origin + (i * cell, heights[k * nx + i], k * cell).
struct Terrain {
    Vec3 origin;
    float cell = 1;
    int nx = 0, nz = 0;
    std::vector<float> heights;    // nx * nz, row by row along +Z
    std::vector<uint8_t> surface;  // nx * nz Surface values; empty means all grass
    // Bump after editing heights or surface in place: the renderer keeps one mesh per Terrain.
    uint32_t version = 0;
    TerrainSerial serial;
};

struct Camera {
    Vec3 position;
    Quat rotation;       // identity looks along +Z
    float fov_deg = 60;  // vertical
    float near = 0.1f, far = 800;
};

struct PointLight {
    Vec3 position;
    Rgba color;        // rgb times intensity
    float range = 10;  // light falls to nothing at this distance
};

struct Lighting {
    Vec3 sun_dir{0.3f, -1.0f, 0.4f};  // the way sunlight travels (from the sun to the ground)
    Rgba sun{0.9f, 0.85f, 0.75f, 1};
    Rgba ambient{0.35f, 0.38f, 0.45f, 1};
    Rgba fog{0.62f, 0.72f, 0.82f, 1};
    float fog_start = 120, fog_end = 600;  // fog is off when fog_end <= fog_start
    Rgba sky{0.55f, 0.70f, 0.88f, 1};
    std::vector<PointLight> points;  // the renderer uses the 8 nearest the camera
};

// ---- UI ----

// Window-pixel rectangle, origin top-left, y down.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
};

// Anchors are fractions of the parent (y down from the top). On an axis where min < max the
// offsets are insets from the anchor edges: left/top move the near edge in, right/bottom move the
// far edge in. On an axis where min == max they are a position and a size instead: x = left,
// width = right (y = top, height = bottom), with the rectangle's centre at anchor + position.
// Offsets are reference pixels, multiplied by `scale`.
struct UiAnchor {
    float min_x = 0, min_y = 0, max_x = 1, max_y = 1;
    float left = 0, top = 0, right = 0, bottom = 0;
};

PixelRect resolve(const UiAnchor& anchor, const PixelRect& parent, float scale);

// Reference pixels to window pixels: the smaller of the two axis ratios, so the whole reference
// canvas always fits the window (a 16:9 layout on 4:3 or portrait keeps every item on screen;
// stretched anchors take up the spare room).
float ui_scale(int window_w, int window_h, float ref_w = 1280, float ref_h = 720);

enum class Align : uint8_t { Left = 0, Centre = 1, Right = 2 };

// Drawn in list order, in window pixels. A panel is the rectangle filled with `color` (skipped
// when its alpha is 0); text is laid out inside the rectangle, centred vertically and wrapped to
// its width. With has_image, the named picture fills the rectangle tinted by `color` instead of a
// panel (unknown names draw a plain marker).
struct UiItem {
    PixelRect rect;
    Rgba color{0, 0, 0, 0};
    std::string text;
    float text_size = 24;  // window pixels from the font's ascender to its descender
    Rgba text_color{1, 1, 1, 1};
    int align = 1;  // Align: 0 left, 1 centre, 2 right
    bool has_image = false;
    std::string image;  // "star", "coin", "arrow", "wheel", "pedal", "pointer", ...
    float angle = 0;    // radians clockwise on screen: which way a "pointer" points (0: up)
    bool bold = false;
};

struct RenderFrame {
    Camera camera;
    Lighting lighting;
    std::vector<Instance> instances;
    std::vector<const Terrain*> terrains;  // must stay alive through draw()
    std::vector<UiItem> ui;
};

}  // namespace slog::gfx
