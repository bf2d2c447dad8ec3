#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "host/window/gmath.h"
#include "host/window/meshes.h"

namespace slog::gfx {
namespace {

Vec4 project(const Mat4& view_proj, Vec3 p) {
    Vec4 c = view_proj * Vec4{p.x, p.y, p.z, 1};
    return {c.x / c.w, c.y / c.w, c.z / c.w, c.w};
}

TEST(Projection, CameraLooksDownPlusZWithXRightAndYUp) {
    Mat4 vp = perspective(60, 16.0f / 9, 0.1f, 800) * view_from({0, 0, 0}, {});
    Vec4 ahead = project(vp, {0, 0, 10});
    EXPECT_NEAR(ahead.x, 0, 1e-5);
    EXPECT_NEAR(ahead.y, 0, 1e-5);
    EXPECT_GT(ahead.z, -1);
    EXPECT_LT(ahead.z, 1);
    EXPECT_GT(project(vp, {1, 0, 10}).x, 0);             // right on screen
    EXPECT_GT(project(vp, {0, 1, 10}).y, 0);             // up on screen
    EXPECT_LT((vp * Vec4{0, 0, -10, 1}).w, 0);           // behind the camera
    EXPECT_NEAR(project(vp, {0, 0, 0.1f}).z, -1, 1e-4);  // near plane
    EXPECT_NEAR(project(vp, {0, 0, 800}).z, 1, 1e-4);    // far plane
    // Half the vertical field of view reaches the top edge.
    EXPECT_NEAR(project(vp, {0, std::tan(30 * 3.14159265f / 180) * 10, 10}).y, 1, 1e-4);
}

TEST(Projection, CameraPoseMovesAndTurnsTheView) {
    // Yawed a quarter turn right and moved: world +X is now straight ahead.
    Quat yaw = axis_angle({0, 1, 0}, 3.14159265f / 2);
    Mat4 vp = perspective(60, 1, 0.1f, 100) * view_from({5, 2, 0}, yaw);
    Vec4 p = project(vp, {15, 2, 0});
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.y, 0, 1e-4);
    EXPECT_GT(project(vp, {15, 2, -3}).x, 0);  // -Z is to the right after turning toward +X
}

TEST(Projection, LookRotationPointsPlusZAtTheTarget) {
    const Vec3 dirs[] = {{0, 0, 1},     {1, 0, 0}, {0, -0.3f, -1},
                         {-2, 1, 0.5f}, {0, 1, 0}, {0, -1, 0}};
    for (Vec3 d : dirs) {
        Quat q = look_rotation(d);
        Vec3 f = rotate(q, {0, 0, 1});
        Vec3 want = normalize(d);
        EXPECT_NEAR(f.x, want.x, 1e-4);
        EXPECT_NEAR(f.y, want.y, 1e-4);
        EXPECT_NEAR(f.z, want.z, 1e-4);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-4);
        if (std::fabs(d.y) < 0.9f) {
            EXPECT_GT(rotate(q, {0, 1, 0}).y, 0);  // stays upright
        }
    }
}

TEST(Projection, TrsMatrixMatchesScaleRotateMove) {
    Quat r = axis_angle({1, 2, -0.5f}, 1.1f);
    Vec3 t{3, -4, 12}, s{2, 0.5f, 3};
    Mat4 m = trs(t, r, s);
    for (Vec3 p : {Vec3{1, 0, 0}, Vec3{0.3f, -2, 5}}) {
        Vec4 got = m * Vec4{p.x, p.y, p.z, 1};
        Vec3 want = t + rotate(r, {p.x * s.x, p.y * s.y, p.z * s.z});
        EXPECT_NEAR(got.x, want.x, 1e-4);
        EXPECT_NEAR(got.y, want.y, 1e-4);
        EXPECT_NEAR(got.z, want.z, 1e-4);
        EXPECT_FLOAT_EQ(got.w, 1);
    }
}

Vec3 pos(const MeshVertex& v) {
    return {v.px, v.py, v.pz};
}

// Every shape is convex around its centre, so each front face must point away from it: a wrong
// winding would be culled away and leave holes.
TEST(ShapeMeshes, FacesPointOutwardAndFitTheUnitSize) {
    for (int s = 0; s < kShapeCount; ++s) {
        Mesh m = make_shape_mesh(static_cast<Shape>(s));
        ASSERT_FALSE(m.indices.empty()) << s;
        ASSERT_EQ(m.indices.size() % 3, 0u);
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            Vec3 a = pos(m.vertices[m.indices[i]]), b = pos(m.vertices[m.indices[i + 1]]),
                 c = pos(m.vertices[m.indices[i + 2]]);
            Vec3 face = cross(b - a, c - a);
            Vec3 centroid = (a + b + c) * (1.0f / 3);
            EXPECT_GT(dot(face, centroid), 0) << "shape " << s << " triangle " << i / 3;
        }
        Vec3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
        for (const MeshVertex& v : m.vertices) {
            lo = {std::min(lo.x, v.px), std::min(lo.y, v.py), std::min(lo.z, v.pz)};
            hi = {std::max(hi.x, v.px), std::max(hi.y, v.py), std::max(hi.z, v.pz)};
            EXPECT_NEAR(length({v.nx, v.ny, v.nz}), 1, 1e-4);
        }
        for (float e : {lo.x, lo.y, lo.z}) EXPECT_NEAR(e, -0.5f, 0.02f) << s;
        for (float e : {hi.x, hi.y, hi.z}) EXPECT_NEAR(e, 0.5f, 0.02f) << s;
    }
}

TEST(ShapeMeshes, WheelTurnsAboutXAndCylinderAboutY) {
    // A cap's centre vertex sits on the axis at +-0.5 with the normal along the axis.
    auto has_cap_centre = [](Shape s, Vec3 axis) {
        int found = 0;
        for (const MeshVertex& v : make_shape_mesh(s).vertices) {
            Vec3 p{v.px, v.py, v.pz}, n{v.nx, v.ny, v.nz};
            if (length(p - axis * 0.5f) < 1e-5f && dot(n, axis) > 0.999f) ++found;
            if (length(p + axis * 0.5f) < 1e-5f && dot(n, axis) < -0.999f) ++found;
        }
        return found == 2;
    };
    EXPECT_TRUE(has_cap_centre(Shape::Wheel, {1, 0, 0}));
    EXPECT_FALSE(has_cap_centre(Shape::Wheel, {0, 1, 0}));
    EXPECT_TRUE(has_cap_centre(Shape::Cylinder, {0, 1, 0}));
    EXPECT_FALSE(has_cap_centre(Shape::Cylinder, {1, 0, 0}));
}

Terrain ramp(int nx, int nz) {
    Terrain t;
    t.origin = {-10, 1, 5};
    t.cell = 2;
    t.nx = nx, t.nz = nz;
    for (int k = 0; k < nz; ++k) {
        for (int i = 0; i < nx; ++i) {
            t.heights.push_back(0.5f * i + std::sin(k * 1.3f));
            t.surface.push_back(static_cast<uint8_t>((i + k) % 5));
        }
    }
    return t;
}

struct Tri {
    Vec3 a, b, c;
};

std::vector<Tri> chunk_triangles(const TerrainMesh& m, int chunk, int step,
                                 std::array<int, 4> around) {
    std::vector<uint32_t> idx;
    terrain_chunk_indices(m, chunk, step, around.data(), &idx);
    EXPECT_EQ(idx.size() % 3, 0u);
    auto p = [&](uint32_t i) {
        const TerrainVertex& v = m.vertices[i];
        return Vec3{v.px, v.py, v.pz};
    };
    std::vector<Tri> out;
    for (size_t i = 0; i < idx.size(); i += 3)
        out.push_back({p(idx[i]), p(idx[i + 1]), p(idx[i + 2])});
    return out;
}

// Signed area in the ground plane; positive for our front-face winding seen from above.
float ground_area(const Tri& t) {
    return 0.5f * cross(t.b - t.a, t.c - t.a).y;
}

TEST(TerrainMeshes, GridPlacementAndNormals) {
    Terrain t = ramp(5, 4);
    TerrainMesh m = build_terrain_mesh(t);
    ASSERT_EQ(m.vertices.size(), 20u);
    ASSERT_EQ(m.chunks.size(), 1u);
    const TerrainVertex& v = m.vertices[2 * 5 + 3];  // i = 3, k = 2
    EXPECT_FLOAT_EQ(v.px, -10 + 3 * 2);
    EXPECT_FLOAT_EQ(v.py, 1 + 1.5f + std::sin(2 * 1.3f));
    EXPECT_FLOAT_EQ(v.pz, 5 + 2 * 2);
    EXPECT_LT(v.nx, 0);  // the slope rises along +X, so normals lean toward -X
    EXPECT_GT(v.ny, 0);
    EXPECT_EQ(chunk_triangles(m, 0, 1, {0, 0, 0, 0}).size(), 4u * 3 * 2);
}

TEST(TerrainMeshes, ChunksTileTheGridAndBoundTheirSamples) {
    Terrain t = ramp(70, 45);  // not a multiple of the chunk size
    TerrainMesh m = build_terrain_mesh(t, 32);
    ASSERT_EQ(m.chunks_x, 3);
    ASSERT_EQ(m.chunks_z, 2);
    ASSERT_EQ(m.chunks.size(), 6u);
    for (int cz = 0; cz < 2; ++cz) {
        for (int cx = 0; cx < 3; ++cx) {
            const TerrainChunk& c = m.chunks[cz * 3 + cx];
            EXPECT_EQ(c.i0, cx * 32);
            EXPECT_EQ(c.k0, cz * 32);
            EXPECT_EQ(c.i1, std::min(c.i0 + 32, 69));
            EXPECT_EQ(c.k1, std::min(c.k0 + 32, 44));
            for (int k = c.k0; k <= c.k1; ++k) {
                for (int i = c.i0; i <= c.i1; ++i) {
                    const TerrainVertex& v = m.vertices[k * 70 + i];
                    EXPECT_TRUE(v.py >= c.min.y && v.py <= c.max.y && v.px >= c.min.x &&
                                v.px <= c.max.x && v.pz >= c.min.z && v.pz <= c.max.z);
                }
            }
        }
    }
}

// Whatever the detail of a chunk and of its neighbours, its triangles face up, do not overlap
// and cover it exactly.
TEST(TerrainMeshes, EveryDetailCoversTheChunkFacingUp) {
    Terrain t = ramp(41, 41);  // chunks of 16, 16 and 8 cells each way
    TerrainMesh m = build_terrain_mesh(t, 16);
    const int steps[] = {1, 2, 4, 8, 16};
    for (int chunk : {0, 2, 8}) {  // full, 8 cells along X, 8 x 8 cells
        const TerrainChunk& c = m.chunks[chunk];
        float want = (c.max.x - c.min.x) * (c.max.z - c.min.z);
        for (int s : steps) {
            for (int combo = 0; combo < 625; ++combo) {  // every mix of neighbour steps
                std::array<int, 4> around;
                for (int e = 0, rest = combo; e < 4; ++e, rest /= 5) around[e] = steps[rest % 5];
                float area = 0;
                bool upward = true;
                for (const Tri& tri : chunk_triangles(m, chunk, s, around)) {
                    float a = ground_area(tri);
                    upward = upward && a > 0;
                    area += a;
                }
                EXPECT_TRUE(upward) << "chunk " << chunk << " step " << s << " combo " << combo;
                EXPECT_NEAR(area, want, 1e-2f) << "chunk " << chunk << " step " << s;
            }
        }
    }
    EXPECT_EQ(chunk_triangles(m, 0, 2, {2, 2, 2, 2}).size(), 8u * 8 * 2);
}

// Along a shared edge both chunks must use the same segments, or light shows through the gap.
TEST(TerrainMeshes, NeighboursOfDifferentDetailShareTheirEdge) {
    Terrain t = ramp(41, 41);
    TerrainMesh m = build_terrain_mesh(t, 16);
    using Segment = std::pair<float, float>;  // along-edge coordinates, sorted
    auto edge = [&](int chunk, int step, std::array<int, 4> around, bool x_edge, float at) {
        std::set<Segment> out;
        for (const Tri& tri : chunk_triangles(m, chunk, step, around)) {
            const Vec3 p[3] = {tri.a, tri.b, tri.c};
            for (int e = 0; e < 3; ++e) {
                Vec3 u = p[e], v = p[(e + 1) % 3];
                float cu = x_edge ? u.x : u.z, cv = x_edge ? v.x : v.z;
                if (cu != at || cv != at) continue;
                float a = x_edge ? u.z : u.x, b = x_edge ? v.z : v.x;
                out.insert({std::min(a, b), std::max(a, b)});
            }
        }
        return out;
    };
    const int steps[] = {1, 2, 4, 8, 16};
    for (int s : steps) {
        for (int n : steps) {
            // Chunk 1 and 2 share x = chunk 1's far edge; chunk 2 is the partial one.
            float x = m.chunks[1].max.x;
            auto left = edge(1, s, {s, n, s, s}, true, x);
            auto right = edge(2, n, {s, n, n, n}, true, x);
            EXPECT_FALSE(left.empty());
            EXPECT_EQ(left, right) << "steps " << s << " | " << n;
            // Chunk 0 and 3 share z = chunk 0's far edge.
            float z = m.chunks[0].max.z;
            EXPECT_EQ(edge(0, s, {s, s, s, n}, false, z), edge(3, n, {n, n, s, n}, false, z))
                << "steps " << s << " / " << n;
        }
    }
}

TEST(TerrainMeshes, DetailFallsWithDistance) {
    EXPECT_EQ(terrain_step(0), 1);
    int last = 1;
    for (float d = 0; d < 1000; d += 5) {
        int s = terrain_step(d);
        EXPECT_GE(s, last);
        last = s;
    }
    EXPECT_GT(last, 1);
}

TEST(TerrainMeshes, ShapeErrorKeepsBumpyChunksFine) {
    Terrain t;
    t.cell = 1;
    t.nx = t.nz = 33;
    t.heights.assign(33 * 33, 0.0f);
    t.heights[5 * 33 + 3] = 3;  // one bump on an odd sample, in chunk 0
    TerrainMesh m = build_terrain_mesh(t, 16);
    const TerrainChunk &bumpy = m.chunks[0], &flat = m.chunks[1];
    EXPECT_EQ(bumpy.error[0], 0);
    for (int n = 1; n < kTerrainSteps; ++n) {
        EXPECT_FLOAT_EQ(bumpy.error[n], 3) << "step " << (1 << n) << " skips the bump";
        EXPECT_EQ(flat.error[n], 0);
    }
    // 200 units away the distance alone asks for step 8; 3 units of error there is ~9 px at
    // 600 px per unit.
    const float d = 200, px = 600;
    ASSERT_EQ(terrain_step(d), 8);
    EXPECT_EQ(terrain_chunk_step(flat, d, 1, px, 2), 8);
    EXPECT_EQ(terrain_chunk_step(bumpy, d, 1, px, 2), 1);
    EXPECT_EQ(terrain_chunk_step(bumpy, d, 1, px, 10), 8);
    EXPECT_EQ(terrain_chunk_step(bumpy, d, 1, px, std::numeric_limits<float>::infinity()), 8);
}

TEST(TerrainMeshes, BadInputGivesAnEmptyMeshAndMissingSurfaceIsGrass) {
    Terrain t = ramp(4, 4);
    t.heights.pop_back();
    EXPECT_TRUE(build_terrain_mesh(t).vertices.empty());
    Terrain one = ramp(1, 6);
    EXPECT_TRUE(build_terrain_mesh(one).vertices.empty());

    Terrain bare = ramp(3, 3);
    bare.surface.clear();
    TerrainMesh m = build_terrain_mesh(bare);
    Rgba grass = surface_color(kGrass);
    for (const TerrainVertex& v : m.vertices) {
        EXPECT_GT(v.g, v.r);
        EXPECT_NEAR(v.g / 255.0f, grass.g, 0.07f);
        EXPECT_EQ(v.shine, 0);
    }
}

TEST(TerrainMeshes, SurfacesLookDistinct) {
    Rgba water = surface_color(kWater), mud = surface_color(kMud), grass = surface_color(kGrass);
    EXPECT_GT(water.b, water.r);  // water reads blue
    EXPECT_GT(grass.g, grass.r);
    EXPECT_GT(mud.r, mud.b);
    EXPECT_GT(surface_shine(kWater), surface_shine(kMud));
    EXPECT_GT(surface_shine(kMud), surface_shine(kGrass));
}

}  // namespace
}  // namespace slog::gfx
