// Draws small synthetic frames into an offscreen window and checks the pixels that come back.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "host/window/renderer.h"
#include "host/window/shaders.h"
#include "host/window/window.h"
#include "window/test_support.h"

namespace slog::gfx {
namespace {

using test::distance;
using test::Image;

constexpr int kW = 320, kH = 240;

struct Context {
    Window window;
    Renderer renderer;
    std::string error;
};

// One window per GL flavour for the whole run: creating contexts is the slow part.
Context* context(bool gles) {
    static std::unique_ptr<Context> contexts[2];
    auto& slot = contexts[gles ? 1 : 0];
    if (!slot) {
        slot = std::make_unique<Context>();
        WindowOptions o;
        o.width = kW, o.height = kH, o.hidden = true, o.vsync = false, o.msaa = 0;
        o.force_gles = gles;
        if (slot->window.open(o, &slot->error)) slot->renderer.init(&slot->error);
    }
    if (slot->window.is_open()) slot->window.make_current();
    return slot.get();
}

Image render_with(Context* ctx, const RenderFrame& f) {
    Image img;
    ctx->renderer.draw(f, kW, kH);
    EXPECT_TRUE(ctx->window.read_pixels(&img.rgba, &img.w, &img.h));
    ctx->window.swap();
    return img;
}

class Render : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        bool gles = GetParam();
        ctx_ = context(gles);
        if (!ctx_->window.is_open()) {
            GTEST_SKIP() << "no offscreen GL context on this machine (" << ctx_->error
                         << "); needs Mesa's EGL and llvmpipe";
        }
        ASSERT_TRUE(ctx_->error.empty()) << ctx_->error;
        ASSERT_EQ(ctx_->window.is_gles(), gles);
    }

    Image render(const RenderFrame& f) { return render_with(ctx_, f); }

    // Flat grass with the camera behind a red box at the origin, a panel with text in the lower
    // right and fog pushed out of the way.
    static RenderFrame scene(const Terrain* ground) {
        RenderFrame f;
        f.camera.position = {0, 2.5f, -8};
        f.camera.rotation = look_rotation(Vec3{0, 1, 0} - f.camera.position);
        f.lighting.sky = {0.4f, 0.6f, 0.9f, 1};
        f.lighting.fog_start = 500, f.lighting.fog_end = 800;
        f.terrains.push_back(ground);
        Instance box;
        box.shape = Shape::Box;
        box.position = {0, 1, 0};
        box.scale = {2, 2, 2};
        box.color = {0.9f, 0.1f, 0.1f, 1};
        f.instances.push_back(box);
        UiItem panel;
        panel.rect = {200, 170, 110, 60};
        panel.color = {0.1f, 0.2f, 0.7f, 1};
        panel.text = "Go";
        panel.text_size = 40;
        panel.text_color = {1, 1, 0.2f, 1};
        f.ui.push_back(panel);
        return f;
    }

    // The same without the panel, the sun off and the ambient light dim: lamps show.
    static RenderFrame dark_scene(const Terrain* ground) {
        RenderFrame f = scene(ground);
        f.ui.clear();
        f.lighting.sun = {0, 0, 0, 1};
        f.lighting.ambient = {0.05f, 0.05f, 0.05f, 1};
        return f;
    }

    static Terrain flat_ground() {
        Terrain t;
        t.origin = {-100, 0, -100};
        t.cell = 5;
        t.nx = t.nz = 41;
        t.heights.assign(41 * 41, 0.0f);
        t.surface.assign(41 * 41, kGrass);
        return t;
    }

    Context* ctx_ = nullptr;
};

bool reddish(test::Pixel p) {
    return p.r > 120 && p.r > 2 * p.g && p.r > 2 * p.b;
}

TEST_P(Render, SyntheticFrameShowsSkyGroundBoxAndPanel) {
    Terrain ground = flat_ground();
    RenderFrame f = scene(&ground);
    Image img = render(f);
    ASSERT_EQ(img.w, kW);
    ASSERT_EQ(img.h, kH);

    EXPECT_LE(distance(img.at(5, 2), f.lighting.sky), 2) << "sky at the top";
    EXPECT_LE(distance(img.at(kW - 5, 2), f.lighting.sky), 2);
    test::Pixel centre = img.at(kW / 2, kH / 2);
    EXPECT_TRUE(reddish(centre)) << centre.r << "," << centre.g << "," << centre.b;
    test::Pixel ground_px = img.at(20, kH - 10);
    EXPECT_GT(ground_px.g, ground_px.r) << "grass in the lower left";
    EXPECT_GT(ground_px.g, ground_px.b);

    const UiItem& panel = f.ui[0];
    EXPECT_LE(distance(img.at(203, 173), panel.color), 2) << "panel corner";
    EXPECT_LE(distance(img.at(306, 226), panel.color), 2);
    int text_pixels = 0;
    for (int y = 175; y < 225; ++y) {
        for (int x = 205; x < 305; ++x) text_pixels += distance(img.at(x, y), panel.color) > 80;
    }
    EXPECT_GT(text_pixels, 100) << "glyphs inside the panel";
    // Outside the panel nothing of it leaks.
    EXPECT_GT(distance(img.at(195, 200), panel.color), 30);

    const RenderStats& s = ctx_->renderer.stats();
    EXPECT_EQ(s.instances, 1);
    EXPECT_GT(s.terrain_chunks, 0);
    EXPECT_LE(s.draw_calls, 4);  // terrain, one shape, the UI
}

TEST_P(Render, OffScreenInstancesAreCulledAndSeeThroughOnesBlend) {
    Terrain ground = flat_ground();
    RenderFrame f = scene(&ground);
    Instance behind = f.instances[0];
    behind.position = {0, 1, -30};  // behind the camera
    f.instances.push_back(behind);
    Instance glass = f.instances[0];
    glass.position = {0, 1.2f, -3};
    glass.scale = {1, 1, 0.2f};
    glass.color = {0.1f, 0.1f, 0.9f, 0.5f};
    f.instances.push_back(glass);
    Image img = render(f);
    EXPECT_EQ(ctx_->renderer.stats().instances, 2);
    test::Pixel p = img.at(kW / 2, kH / 2);
    EXPECT_GT(p.r, 50) << "red box shows through";
    EXPECT_GT(p.b, 50) << "blue glass over it";
}

TEST_P(Render, EditedTerrainIsRebuiltWhenItsVersionChangesOrItIsReplaced) {
    Terrain ground = flat_ground();
    RenderFrame f = scene(&ground);
    ASSERT_TRUE(reddish(render(f).at(kW / 2, kH / 2)));
    // Raise a ridge along the box's row that buries it; the version tells the cache.
    for (int i = 0; i < 41; ++i) ground.heights[20 * 41 + i] = 8;
    ground.version++;
    test::Pixel p = render(f).at(kW / 2, kH / 2);
    EXPECT_FALSE(reddish(p)) << "the ridge hides the box";
    EXPECT_GT(p.g, p.b);
    // Another terrain assigned over this one, version and all: same address, same version,
    // but a different object to the cache.
    Terrain flat = flat_ground();
    flat.version = ground.version;
    ground = flat;
    EXPECT_TRUE(reddish(render(f).at(kW / 2, kH / 2))) << "the ridge is gone";
    ctx_->renderer.forget_terrain(&ground);
}

// The terrain's triangles are kept from frame to frame while its chunks keep their detail and
// visibility. Along a camera path that changes both (closer, turned aside, back again), every
// frame must match the same frame drawn from a mesh built afresh.
TEST_P(Render, KeptTerrainTrianglesMatchFreshOnesAsTheCameraMoves) {
    Terrain hills;
    hills.origin = {-160, 0, -160};
    hills.cell = 4;
    hills.nx = hills.nz = 81;
    for (int k = 0; k < 81; ++k)
        for (int i = 0; i < 81; ++i)
            hills.heights.push_back(3 * std::sin(i * 0.35f) * std::cos(k * 0.27f) + 0.05f * i);
    RenderFrame f;
    f.lighting.fog_start = 500, f.lighting.fog_end = 800;
    f.terrains.push_back(&hills);
    struct Shot {
        Vec3 at, look;
    };
    const Shot path[] = {{{0, 12, -150}, {0, -3, 10}}, {{0, 12, -150}, {0, -3, 10}},
                         {{0, 6, -40}, {0, -2, 10}},   {{10, 6, -40}, {10, -2, 1}},
                         {{-60, 30, -60}, {1, -1, 1}}, {{0, 12, -150}, {0, -3, 10}}};
    ctx_->renderer.forget_terrain(&hills);
    for (const Shot& s : path) {
        f.camera.position = s.at;
        f.camera.rotation = look_rotation(s.look);
        Image kept = render(f);
        int chunks = ctx_->renderer.stats().terrain_chunks;
        ctx_->renderer.forget_terrain(&hills);
        Image fresh = render(f);
        ASSERT_GT(chunks, 0);
        EXPECT_EQ(chunks, ctx_->renderer.stats().terrain_chunks);
        EXPECT_TRUE(kept.rgba == fresh.rgba) << "camera at " << s.at.x << "," << s.at.z;
        // The next shot starts from this one's mesh and indices.
        render(f);
    }
    ctx_->renderer.forget_terrain(&hills);
}

TEST_P(Render, PointLightsAndFogChangeTheBox) {
    Terrain ground = flat_ground();
    RenderFrame f = dark_scene(&ground);
    int dark = render(f).at(kW / 2, kH / 2).r;
    f.lighting.points.push_back({{0, 1.5f, -2}, {3, 3, 3, 1}, 6});
    int lit = render(f).at(kW / 2, kH / 2).r;
    EXPECT_GT(lit, dark + 60) << "tunnel lamp near the box";

    f.lighting.fog = {0.8f, 0.8f, 0.8f, 1};
    f.lighting.fog_start = 0, f.lighting.fog_end = 1;
    EXPECT_LE(distance(render(f).at(kW / 2, kH / 2), f.lighting.fog), 2) << "thick fog";
}

// Programs are built for the number of lamps in view. Lamps that reach nothing add nothing,
// so a frame with them beside the one real lamp must look like the frame with that lamp alone
// (the programs may round a level apart); they sort ahead of it, so it is the last one each
// program reads.
TEST_P(Render, EveryLampCountLightsTheGroundAndTheBoxTheSame) {
    Terrain ground = flat_ground();
    RenderFrame f = dark_scene(&ground);
    Image dark = render(f);
    const PointLight lamp{{0, 1.5f, -2}, {3, 3, 3, 1}, 6};
    f.lighting.points = {lamp};
    Image one = render(f);
    EXPECT_GT(one.at(kW / 2, kH / 2).r, dark.at(kW / 2, kH / 2).r + 60) << "box";
    EXPECT_GT(one.at(kW / 2, kH - 8).g, dark.at(kW / 2, kH - 8).g + 30) << "ground";
    for (int lamps : {2, 5, kMaxPointLights}) {
        f.lighting.points.clear();
        for (int i = 1; i < lamps; ++i)  // at the camera, reaching half a metre
            f.lighting.points.push_back(
                {f.camera.position + Vec3{0.1f * i, 0, 0}, {1, 1, 1, 1}, 0.5f});
        f.lighting.points.push_back(lamp);
        Image img = render(f);
        int worst = 0;
        for (size_t i = 0; i < img.rgba.size(); ++i)
            worst = std::max(worst, std::abs(img.rgba[i] - one.rgba[i]));
        EXPECT_LE(worst, 1) << lamps << " lamps";
    }
    ctx_->renderer.forget_terrain(&ground);
}

// Far from the camera, depth must still order things tens of metres apart: vertex maths at low
// precision lets the hill behind show through in bands.
TEST_P(Render, DistantObjectsKeepTheirDepthOrder) {
    // Camera and scene turned off the world axes, so the view maths has no exact zeros and ones.
    const Quat turn = axis_angle({0, 1, 0}, 0.7f);
    const Vec3 cam{37, 3, -52};
    auto ahead = [&](float x, float y, float z) { return cam + rotate(turn, {x, y, z}); };
    Terrain ground;
    ground.origin = {-400, 0, -400};
    ground.cell = 10;
    ground.nx = ground.nz = 81;
    for (int k = 0; k < 81; ++k) {
        for (int i = 0; i < 81; ++i) {
            // Flat near the camera, a hill from 158 m ahead.
            Vec3 p{ground.origin.x + i * 10.0f, 0, ground.origin.z + k * 10.0f};
            float along = dot(p - cam, rotate(turn, {0, 0, 1}));
            ground.heights.push_back(std::clamp((along - 158) * 2, 0.0f, 80.0f));
        }
    }
    RenderFrame f;
    f.camera.position = cam;
    f.camera.rotation = turn * look_rotation({0, 0.01f, 1});
    f.lighting.fog_start = 700, f.lighting.fog_end = 800;
    f.terrains.push_back(&ground);
    Instance front{Shape::Box, ahead(0, 12, 150), turn, {40, 30, 2}, {0.9f, 0.1f, 0.1f, 1}};
    front.rotation = turn * axis_angle({0, 1, 0}, 0.3f);  // not parallel to the screen either
    Instance back = front;
    back.position = ahead(0, 12, 153);
    back.scale = {80, 60, 2};
    back.color = {0.1f, 0.1f, 0.8f, 1};
    f.instances = {back, front};
    Image img = render(f);
    int red = 0, total = 0;
    for (int y = kH / 2 - 30; y < kH / 2 + 3; ++y) {  // from its middle down to near its foot
        for (int x = kW / 2 - 20; x < kW / 2 + 20; ++x) {
            red += reddish(img.at(x, y));
            ++total;
        }
    }
    EXPECT_EQ(red, total) << "the nearer box hides the hill and the box behind";
}

TEST_P(Render, ScreenshotWritesAPngOfTheWindowSize) {
    Terrain ground = flat_ground();
    ctx_->renderer.draw(scene(&ground), kW, kH);
    std::string path = (std::filesystem::temp_directory_path() /
                        ("slog_shot_" + std::to_string(GetParam()) + ".png"))
                           .string();
    std::string err;
    ASSERT_TRUE(ctx_->window.screenshot_png(path, &err)) << err;
    ctx_->window.swap();
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
    auto be32 = [&](int at) {
        return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
    };
    EXPECT_EQ(be32(16), kW);
    EXPECT_EQ(be32(20), kH);
    std::filesystem::remove(path);
    EXPECT_FALSE(ctx_->window.screenshot_png("/nonexistent/dir/shot.png", &err));
}

INSTANTIATE_TEST_SUITE_P(Contexts, Render, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Gles3" : "Gl33"; });

}  // namespace
}  // namespace slog::gfx
