// Main-thread CPU time to build and submit one frame at 1280x720 on software GL, up to (not
// including) the swap. Run with SDL_VIDEODRIVER=offscreen where there is no display.
//   bench_render [benchmark flags]      the benchmarks
//   bench_render --png=FILE             writes the level frame to FILE and exits
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/window/gl_loader.h"
#include "host/window/renderer.h"
#include "host/window/window.h"

namespace {

using namespace slog::gfx;

// Builds a fixed level in memory and draws it through the renderer in a hidden window, either in
// timed loops or once for a PNG. The window with its renderer and the level are each created on
// first use and then shared, so callers check `ok` before they draw. Each timed pass is one draw
// and a flush. The level benchmarks first make an untimed draw, and a finish after each loop keeps
// queued GL work from running into the next benchmark.
constexpr int kW = 1280, kH = 720;

struct Gfx {
    // Declared before the renderer, so it is destroyed after it: members go in reverse order.
    Window window;
    Renderer renderer;
    bool ok = false;
};

// Opens the window and the renderer on the first call only. A failure is kept as well: the message
// is printed once, and later callers find `ok` false instead of trying again.
Gfx& gfx() {
    static std::unique_ptr<Gfx> g = [] {
        auto g = std::make_unique<Gfx>();
        WindowOptions o;
        o.width = kW, o.height = kH, o.hidden = true, o.vsync = false;
        std::string err;
        // The renderer is initialised only if the window opened, so `err` holds the message of the
        // step that failed.
        g->ok = g->window.open(o, &err) && g->renderer.init(&err);
        if (!g->ok) std::fprintf(stderr, "bench_render: %s\n", err.c_str());
        return g;
    }();
    return *g;
}

// Repeatable pseudo-random value in [0, 1), so every run builds the same level. The low 24 bits
// are divided by 2^24, which a float holds exactly, so the result never rounds up to 1. An input
// of 0 gives 0: rock 0 gets the smallest radius, 0.8.
float hash01(uint32_t x) {
    x ^= x >> 16, x *= 0x7feb352dU, x ^= x >> 15, x *= 0x846ca68bU, x ^= x >> 16;
    return (x & 0xFFFFFF) / float(0x1000000);
}

// A mission-sized level: 200 x 200 cells of hills with a road, mud and a pond; trees, rocks,
// fences, sheds and a convoy of trucks; a HUD of about 25 items.
struct Level {
    // `frame` points to this terrain, so the Level must stay where it was built for as long as the
    // frame or a copy of it is drawn.
    Terrain terrain;
    RenderFrame frame;

    // Height of the hills before road, pond and mud are cut in, within ±8.5. Objects are placed by
    // this function, not by the stored samples.
    float height_at(float x, float z) const {
        return 6 * std::sin(x * 0.021f) * std::cos(z * 0.017f) +
               2.5f * std::sin(x * 0.07f + z * 0.05f);
    }
    float road_x(float z) const { return 30 * std::sin(z * 0.012f); }

    Level() {
        Terrain& t = terrain;
        // 201 samples a side bound 200 cells of 2, so the field runs from -200 to 200 on both
        // axes.
        t.nx = t.nz = 201;
        t.cell = 2;
        t.origin = {-200, 0, -200};
        // Rows run along x inside z, so sample (i, k) is at index k * nx + i in both arrays, which
        // must grow together.
        for (int k = 0; k < t.nz; ++k) {
            for (int i = 0; i < t.nx; ++i) {
                float x = t.origin.x + i * t.cell, z = t.origin.z + k * t.cell;
                float h = height_at(x, z);
                uint8_t s = kGrass;
                float road = std::fabs(x - road_x(z));
                // The first match wins, so high ground inside the pond stays water, not rock. The
                // road takes the centre line's height across its width, which makes it level from
                // side to side; at 2 per cell it is 3 or 4 samples wide.
                if (road < 4)
                    s = kRoad, h = height_at(road_x(z), z) - 0.1f;
                else if (std::hypot(x - 60, z - 40) < 22)
                    s = kWater, h = -3;
                else if (std::hypot(x + 50, z - 10) < 15)
                    s = kMud, h -= 0.4f;
                else if (h > 6.5f)
                    s = kRock;
                t.heights.push_back(h);
                t.surface.push_back(s);
            }
        }
        RenderFrame& f = frame;
        f.terrains.push_back(&t);
        f.lighting.fog_start = 150, f.lighting.fog_end = 420;

        // The arguments come in a different order from the instance's fields, where the rotation
        // precedes the size.
        auto add = [&](Shape s, Vec3 p, Vec3 size, Rgba c, Quat q = {}) {
            f.instances.push_back({s, p, q, size, c});
        };
        // Trees: trunk and crown.
        for (int n = 0; n < 150; ++n) {
            float x = -180 + 360 * hash01(n * 3 + 1), z = -180 + 360 * hash01(n * 3 + 2);
            // A tree less than 8 from the centre line moves 16 along x and so ends 8 to 24 beyond
            // it, clear of the road.
            if (std::fabs(x - road_x(z)) < 8) x += 16;
            float y = height_at(x, z), hgt = 4 + 4 * hash01(n * 7);
            add(Shape::Cylinder, {x, y + 1, z}, {0.5f, 2, 0.5f}, {0.4f, 0.28f, 0.16f, 1});
            // The crown's centre is half its height above the trunk's top at y + 2: with a height
            // of 6 it spans y + 2 to y + 8.
            add(Shape::Cone, {x, y + 2 + hgt * 0.5f, z}, {3, hgt, 3}, {0.15f, 0.38f, 0.16f, 1});
        }
        // Rocks.
        for (int n = 0; n < 100; ++n) {
            float x = -190 + 380 * hash01(n * 5 + 11), z = -190 + 380 * hash01(n * 5 + 12);
            float r = 0.8f + 2 * hash01(n);
            // Centred at ground height, so the lower half is buried.
            add(Shape::Sphere, {x, height_at(x, z), z}, {r * 1.4f, r, r * 1.2f},
                {0.5f, 0.49f, 0.46f, 1});
        }
        // Fence posts along the road.
        for (int n = 0; n < 120; ++n) {
            float z = -150 + n * 2.5f, x = road_x(z) + 6;
            add(Shape::Cylinder, {x, height_at(x, z) + 0.6f, z}, {0.2f, 1.2f, 0.2f},
                {0.55f, 0.42f, 0.3f, 1});
        }
        // Sheds.
        for (int n = 0; n < 30; ++n) {
            float x = -150 + 300 * hash01(n * 13 + 5), z = -150 + 300 * hash01(n * 13 + 6);
            add(Shape::Box, {x, height_at(x, z) + 2, z}, {6, 4, 8}, {0.7f, 0.3f, 0.25f, 1},
                axis_angle({0, 1, 0}, hash01(n) * 6.28f));
        }
        // Trucks on the road: chassis, cab, load, four wheels.
        for (int n = 0; n < 14; ++n) {
            float z = -20 + n * 12, x = road_x(z), y = height_at(x, z) + 0.1f;
            // The heading follows the slope of road_x, 30 * 0.012 * cos(0.012 z). At z = 0 that is
            // 0.36, a yaw of about 0.35 rad or 20 degrees.
            Quat yaw = axis_angle({0, 1, 0}, std::atan(30 * 0.012f * std::cos(z * 0.012f)));
            Rgba paint{0.2f + 0.6f * hash01(n), 0.3f, 0.8f - 0.5f * hash01(n + 9), 1};
            add(Shape::Box, {x, y + 1.2f, z}, {2.2f, 0.6f, 5.5f}, {0.2f, 0.2f, 0.22f, 1}, yaw);
            add(Shape::Box, {x, y + 2.3f, z + 1.8f}, {2.2f, 1.6f, 1.8f}, paint, yaw);
            add(Shape::Box, {x, y + 2.0f, z - 1}, {2.1f, 1.0f, 3.0f}, {0.5f, 0.35f, 0.2f, 1}, yaw);
            for (int w = 0; w < 4; ++w) {
                // Odd wheels take +x and the first two the cab's end. The offset is turned with
                // the yaw, and its height of 0.55 is half the wheel's 1.1, so the wheel's lowest
                // point is at y.
                Vec3 off = rotate(yaw, {w % 2 ? 1.2f : -1.2f, 0.55f, w < 2 ? 1.8f : -1.8f});
                add(Shape::Wheel, {x + off.x, y + off.y, z + off.z}, {0.6f, 1.1f, 1.1f},
                    {0.1f, 0.1f, 0.1f, 1}, yaw);
            }
        }
        // The player's truck and the camera behind it.
        Vec3 cam{road_x(-40) + 1, height_at(road_x(-40), -40) + 6, -40};
        Vec3 target{road_x(-10), height_at(road_x(-10), -10) + 1, -10};
        f.camera.position = cam;
        f.camera.rotation = look_rotation(target - cam);

        // HUD.
        auto ui = [&](PixelRect r, Rgba c, std::string text = {}, float size = 24, int align = 1) {
            // Items that are only text pass a colour with alpha 0, which leaves their rectangle
            // unfilled.
            UiItem it;
            it.rect = r, it.color = c, it.text = std::move(text), it.text_size = size;
            it.align = align;
            f.ui.push_back(std::move(it));
        };
        ui({0, 0, 1280, 64}, {0, 0, 0, 0.45f});
        ui({20, 8, 300, 48}, {0, 0, 0, 0}, "Mission 4: Timber Run", 28, 0);
        ui({540, 8, 200, 48}, {0, 0, 0, 0}, "03:41", 36);
        ui({960, 8, 300, 48}, {0, 0, 0, 0}, "Logs delivered 3 / 8", 24, 2);
        for (int s = 0; s < 3; ++s) {
            UiItem star;
            star.rect = {760.0f + s * 44, 14, 36, 36};
            star.has_image = true;
            star.image = "star";
            f.ui.push_back(star);
        }
        ui({20, 90, 360, 120}, {0.05f, 0.08f, 0.12f, 0.7f},
           "Follow the forest road to the saw mill. Keep out of the deep mud by the pond.", 20, 0);
        for (int b = 0; b < 4; ++b) {
            static const char* labels[] = {"Pause", "Camera", "Map", "Reset"};
            ui({1280 - 140.0f, 100 + b * 70.0f, 120, 56}, {0.15f, 0.45f, 0.2f, 0.9f}, labels[b],
               22);
        }
        for (int p = 0; p < 2; ++p) {
            UiItem pedal;
            pedal.rect = {p ? 1140.0f : 20.0f, 560, 120, 140};
            pedal.has_image = true;
            pedal.image = "pedal";
            f.ui.push_back(pedal);
            ui({p ? 1140.0f : 20.0f, 530, 120, 30}, {0, 0, 0, 0}, p ? "GAS" : "BRAKE", 20);
        }
        for (int w = 0; w < 2; ++w) {
            UiItem wheel;
            wheel.rect = {180.0f + w * 130, 590, 110, 110};
            wheel.has_image = true;
            wheel.image = w ? "arrow" : "wheel";
            f.ui.push_back(wheel);
        }
        ui({440, 660, 400, 40}, {0, 0, 0, 0.5f}, "Fuel 72%   Speed 34 km/h", 22);
        ui({500, 300, 280, 60}, {0.9f, 0.75f, 0.2f, 0.0f}, "", 22);
        UiItem coin;
        coin.rect = {330, 14, 36, 36};
        coin.has_image = true;
        coin.image = "coin";
        f.ui.push_back(coin);
        ui({370, 8, 120, 48}, {0, 0, 0, 0}, "1 250", 28, 0);
    }
};

// Built on the first call, which each benchmark makes before its timed loop.
Level& level() {
    static Level l;
    return l;
}

// The baseline: what a draw costs with no terrain, instances or HUD, to set against the level's
// times.
void BM_EmptyFrame(benchmark::State& state) {
    Gfx& g = gfx();
    if (!g.ok) {
        state.SkipWithError("no GL context");
        return;
    }
    RenderFrame empty;
    for (auto _ : state) {
        g.renderer.draw(empty, kW, kH);
        // Flush hands the commands over without waiting for them to finish, so the loop doesn't
        // wait on purpose for rendering to end.
        gl::Flush();
    }
    gl::Finish();
}
BENCHMARK(BM_EmptyFrame);

void BM_LevelFrame(benchmark::State& state) {
    Gfx& g = gfx();
    if (!g.ok) {
        state.SkipWithError("no GL context");
        return;
    }
    Level& l = level();
    g.renderer.draw(l.frame, kW, kH);  // uploads the terrain once
    // Waits for the upload and the first frame, so that their work doesn't fall into the timed
    // loop.
    gl::Finish();
    for (auto _ : state) {
        g.renderer.draw(l.frame, kW, kH);
        gl::Flush();
    }
    gl::Finish();
    const RenderStats& s = g.renderer.stats();
    state.counters["draws"] = s.draw_calls;
    state.counters["tris"] = s.triangles;
    state.counters["instances"] = s.instances;
    state.counters["ui_verts"] = s.ui_vertices;
    // The level adds 648 instances (300 tree parts, 100 rocks, 120 posts, 30 sheds, 98 truck
    // parts) and 22 HUD items.
    state.SetLabel(std::to_string(l.frame.instances.size()) + " instances, " +
                   std::to_string(l.frame.ui.size()) + " ui items");
}
BENCHMARK(BM_LevelFrame);

// The same level with four lamps lit near the road, as in a tunnel.
void BM_LevelFrameLamps(benchmark::State& state) {
    Gfx& g = gfx();
    if (!g.ok) {
        state.SkipWithError("no GL context");
        return;
    }
    // A copy, so the lamps don't stay in the shared level; its terrain pointer still leads to that
    // level's terrain.
    RenderFrame f = level().frame;
    for (int n = 0; n < 4; ++n) {
        f.lighting.points.push_back({{0, 3, -20.0f + n * 12}, {1.2f, 1.0f, 0.7f, 1}, 12});
    }
    // Untimed, since with a benchmark filter this can be the first draw of the level in the
    // process.
    g.renderer.draw(f, kW, kH);
    gl::Finish();
    for (auto _ : state) {
        g.renderer.draw(f, kW, kH);
        gl::Flush();
    }
    gl::Finish();
}
BENCHMARK(BM_LevelFrameLamps);

}  // namespace

int main(int argc, char** argv) {
    // The last argument, 0, keeps a driver the user has already set. This must come before gfx()
    // opens the window.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    for (int i = 1; i < argc; ++i) {
        // Handled before the benchmark library sees the arguments, as it would reject this flag as
        // unrecognised.
        if (std::strncmp(argv[i], "--png=", 6) == 0) {
            Gfx& g = gfx();
            // gfx() has already printed the reason.
            if (!g.ok) return 1;
            g.renderer.draw(level().frame, kW, kH);
            std::string err;
            if (!g.window.screenshot_png(argv[i] + 6, &err)) {
                std::fprintf(stderr, "%s\n", err.c_str());
                return 1;
            }
            std::printf("%s\n", g.window.gl_description().c_str());
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
