// The terrain builder within its bounds whatever its data, and the validator's view of it.
#include <cmath>

#include "physics/fixture.h"
#include "platform/engine/load_cache.h"
#include "platform/engine/scene_file.h"

namespace slog::test {
namespace {

Value with(Value vis, const char* key, Value v) {
    Value::Object o(vis.find("visual")->as_object());
    o[key] = std::move(v);
    return visual(std::move(o));
}

// Numbers past their ranges in data built by code (scene files refuse them): once undefined
// conversions (seed 1e30, size 3e38, noise sampled at 1e30) or a build of half a minute
// (16,777,217 m along 55 road segments). Each builds within the bounds, with finite heights,
// and says once what it clamped.
TEST(Terrain, DataPastItsRangesBuildsWithinTheBounds) {
    Value::Array road;
    for (int i = 0; i <= 55; ++i) road.push_back(num_list({i * 10.0, i * 5.0}));
    struct Case {
        const char* what;
        Value vis;
        Vec3 at = {};
        bool logged = true;  // an object's position is the loader's to refuse
    } cases[] = {
        {"seed", with(terrain_visual(200, 3), "seed", Value(1e30))},
        {"size", with(terrain_visual(200, 3), "size", num_list({3e38, 1, 3e38}))},
        {"position", terrain_visual(200, 3), {1e30f, 0, -1e30f}, false},
        {"roads", with(terrain_visual(16777217, 3, 4, false), "roads", Value(road))},
        {"cell", with(terrain_visual(200, 3), "cell", Value(1e300))},
        {"tilt", with(terrain_visual(200, 3), "tilt", num_list({1e30, -1e30}))},
        {"height", with(terrain_visual(200, 3), "height", Value(3e38))},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        PhysWorld w;
        Object& g = w.terrain(c.vis, c.at);
        auto f = terrain_of(*w.rt, g);
        ASSERT_TRUE(f);
        double samples = static_cast<double>(f->nx) * f->nz;
        EXPECT_LE(f->nx, kMaxTerrainSide);
        EXPECT_LE(f->nz, kMaxTerrainSide);
        EXPECT_LE(samples, kMaxTerrainSamples);
        std::size_t items = f->mud.size() + f->water.size();
        for (auto& line : f->roads) items += line.size() - 1;
        EXPECT_LE(samples * static_cast<double>(items), kMaxTerrainWork);
        for (float h : f->heights) ASSERT_TRUE(std::isfinite(h));
        EXPECT_TRUE(std::isfinite(f->height_at(0, 0)));
        EXPECT_EQ(w.trace.has("error terrain 'Test:Ground': visual:"), c.logged);
    }
}

// Runtimes on one load cache share a terrain's height field when every number it is built from
// is the same (a difference far below what the per-runtime key rounds to still counts), and each
// says what it clamped.
TEST(Terrain, RuntimesOnOneCacheShareEqualFields) {
    LoadCache cache;
    PhysWorld a({}, &cache), b({}, &cache), alone;
    Value seed_past = with(terrain_visual(200, 3), "seed", Value(1e30));
    auto fa = terrain_of(*a.rt, a.terrain(seed_past));
    auto fb = terrain_of(*b.rt, b.terrain(seed_past));
    EXPECT_EQ(fa, fb);
    for (PhysWorld* w : {&a, &b})
        EXPECT_TRUE(w->trace.has("error terrain 'Test:Ground': visual: \"seed\""));
    auto near = terrain_of(*b.rt, b.terrain(terrain_visual(200, 3), {0, 1e-6f, 0}));
    auto other = terrain_of(*a.rt, a.terrain(terrain_visual(200, 3)));
    EXPECT_NE(near, other);
    EXPECT_NE(near, fa);
    auto own = terrain_of(*alone.rt, alone.terrain(seed_past));
    EXPECT_NE(own, fa);  // no cache: built afresh
    EXPECT_EQ(own->heights, fa->heights);
    // Within one runtime too: a terrain a hair higher stands at its own height.
    auto higher = terrain_of(*alone.rt, alone.terrain(seed_past, {0, 1e-5f, 0}));
    EXPECT_NE(higher, own);
    EXPECT_EQ(higher->origin.y, 1e-5f);
}

// The builder's `tilt`, in a scene file: `check` takes it, and the ground rises as it says.
TEST(Terrain, ASceneFileMayTiltItsTerrain) {
    SceneDir dir(Files{{"A", R"({"name": "A", "objects": [
        {"name": "Slope", "visual": {"shape": "terrain", "size": [200, 1, 200], "cell": 4,
         "tilt": [0, 0.1]}},
        {"name": "Post", "position": [0, 0, 30],
         "visual": {"shape": "box", "size": [1, 3, 1], "solid": false}}]})"}});
    auto problems = check_scene_file(registry(), dir.dir / "A.json");
    EXPECT_TRUE(problems.empty()) << problems[0];
    World w(dir.dir);
    w.rt->load_scene(0);
    w.frames(1);
    ASSERT_NE(w.rt->active_scene(), nullptr);
    auto f = terrain_of(*w.rt, *w.rt->find("Slope"));
    EXPECT_NEAR(f->height_at(0, 50) - f->height_at(0, -50), 10, 1e-3);
    EXPECT_NEAR(f->height_at(50, 0), f->height_at(-50, 0), 1e-3);
    // Malformed it is refused like any visual key.
    auto bad = check_visual(parse_json(R"({"shape": "terrain", "tilt": [0.1]})", "v"), nullptr);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0], "visual: \"tilt\" must be [rise per metre along x, along z]");
}

}  // namespace
}  // namespace slog::test
