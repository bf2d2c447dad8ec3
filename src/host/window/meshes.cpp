/*
 * Builds the triangle data the renderer uploads: unit shapes around the origin and height-field
 * terrain split into chunks. Shapes go through a builder that orders each triangle by its vertex
 * normals, so generators need not track winding. Terrain is built once with a vertex per sample
 * plus, per chunk, its bounds and its height error at each coarser step. A step is then chosen for
 * each chunk from those errors and the distance, and the index function turns the steps of a chunk
 * and its neighbours into triangles that meet at the shared edges.
 */
#include "host/window/meshes.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/math.h"

namespace slog::gfx {

namespace {

struct Builder {
    Mesh mesh;

    // Indices are 16 bit, so a mesh can hold at most 65536 vertices; the largest made here,
    // sphere(12, 6), has 7 * 13 = 91.
    uint16_t add(Vec3 p, Vec3 n) {
        mesh.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z});
        return static_cast<uint16_t>(mesh.vertices.size() - 1);
    }
    Vec3 pos(uint16_t i) const {
        const MeshVertex& v = mesh.vertices[i];
        return {v.px, v.py, v.pz};
    }
    Vec3 nrm(uint16_t i) const {
        const MeshVertex& v = mesh.vertices[i];
        return {v.nx, v.ny, v.nz};
    }
    // Orders the corners so the face points the way its vertex normals do.
    void tri(uint16_t a, uint16_t b, uint16_t c) {
        // Needs outward normals on the corners. Points 0, X and Y with normals along +Z give a
        // cross product along +Z and stay; with normals along -Z the dot is negative and b and c
        // swap.
        Vec3 face = cross(pos(b) - pos(a), pos(c) - pos(a));
        if (dot(face, nrm(a) + nrm(b) + nrm(c)) < 0) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    void quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {  // a b c d around the edge
        tri(a, b, c);
        tri(a, c, d);
    }
};

Mesh box() {
    Builder b;
    // Each face gets its own four vertices, 24 in all, because shared corners would need one
    // normal for three faces.
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (Vec3 n : normals) {
        Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        Vec3 v = cross(n, u);
        Vec3 c = n * 0.5f;
        uint16_t i0 = b.add(c + (u + v) * -0.5f, n);
        uint16_t i1 = b.add(c + (u - v) * 0.5f, n);
        uint16_t i2 = b.add(c + (u + v) * 0.5f, n);
        uint16_t i3 = b.add(c + (v - u) * 0.5f, n);
        b.quad(i0, i1, i2, i3);
    }
    return b.mesh;
}

// Cylinder of diameter 1 and height 1 around `axis` (1 = Y, 0 = X); the ring is in the other
// two axes.
Mesh cylinder(int axis, int segments) {
    // Swapping the first two axes for axis 0 mirrors the shape; tri() puts the winding right from
    // the normals.
    auto place = [axis](float a, float h, float c) -> Vec3 {
        return axis == 1 ? Vec3{a, h, c} : Vec3{h, a, c};
    };
    Builder b;
    Vec3 up = place(0, 1, 0), down = place(0, -1, 0);
    uint16_t top_c = b.add(up * 0.5f, up), bottom_c = b.add(down * 0.5f, down);
    std::vector<uint16_t> side_top, side_bottom, cap_top, cap_bottom;
    // Rim points are added twice, once with the side normal and once with the cap's, which keeps
    // the edge between them sharp.
    for (int i = 0; i < segments; ++i) {
        float t = 2 * kPi * i / segments;
        float ca = std::cos(t), sa = std::sin(t);
        Vec3 n = place(ca, 0, sa);
        side_top.push_back(b.add(place(ca * 0.5f, 0.5f, sa * 0.5f), n));
        side_bottom.push_back(b.add(place(ca * 0.5f, -0.5f, sa * 0.5f), n));
        cap_top.push_back(b.add(place(ca * 0.5f, 0.5f, sa * 0.5f), up));
        cap_bottom.push_back(b.add(place(ca * 0.5f, -0.5f, sa * 0.5f), down));
    }
    for (int i = 0; i < segments; ++i) {
        int j = (i + 1) % segments;
        b.quad(side_bottom[i], side_bottom[j], side_top[j], side_top[i]);
        b.tri(top_c, cap_top[i], cap_top[j]);
        b.tri(bottom_c, cap_bottom[i], cap_bottom[j]);
    }
    return b.mesh;
}

Mesh sphere(int segments, int rings) {
    Builder b;
    std::vector<uint16_t> grid;
    for (int r = 0; r <= rings; ++r) {
        float phi = kPi * r / rings;
        for (int s = 0; s <= segments; ++s) {
            float t = 2 * kPi * s / segments;
            Vec3 n{std::sin(phi) * std::cos(t), std::cos(phi), std::sin(phi) * std::sin(t)};
            grid.push_back(b.add(n * 0.5f, n));
        }
    }
    auto at = [&](int r, int s) { return grid[r * (segments + 1) + s]; };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // All samples of the first and last ring meet at a pole, so triangles with two corners
            // there would be flat and are left out.
            if (r > 0) b.tri(at(r, s), at(r, s + 1), at(r + 1, s));
            if (r < rings - 1) b.tri(at(r, s + 1), at(r + 1, s + 1), at(r + 1, s));
        }
    }
    return b.mesh;
}

Mesh cone(int segments) {
    Builder b;
    Vec3 down{0, -1, 0};
    uint16_t base_c = b.add({0, -0.5f, 0}, down);
    // Side normals lean up by the slope: radius 0.5 over height 1.
    for (int i = 0; i < segments; ++i) {
        float t0 = 2 * kPi * i / segments, t1 = 2 * kPi * (i + 1) / segments;
        float tm = (t0 + t1) * 0.5f;
        // The side runs from (0.5, -0.5) to (0, 0.5), direction (-0.5, 1), and (1, 0.5) is
        // perpendicular to that.
        auto side_n = [](float t) { return normalize({std::cos(t), 0.5f, std::sin(t)}); };
        uint16_t a = b.add({0.5f * std::cos(t0), -0.5f, 0.5f * std::sin(t0)}, side_n(t0));
        uint16_t c = b.add({0.5f * std::cos(t1), -0.5f, 0.5f * std::sin(t1)}, side_n(t1));
        // Every segment has its own tip vertex, with the normal of its middle, as one shared tip
        // could not face all sides.
        uint16_t tip = b.add({0, 0.5f, 0}, side_n(tm));
        b.tri(a, c, tip);
        uint16_t ba = b.add({0.5f * std::cos(t0), -0.5f, 0.5f * std::sin(t0)}, down);
        uint16_t bc = b.add({0.5f * std::cos(t1), -0.5f, 0.5f * std::sin(t1)}, down);
        b.tri(base_c, ba, bc);
    }
    return b.mesh;
}

int8_t to_snorm(float v) {
    return static_cast<int8_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 127));
}

// How far the chunk drawn every `step` samples strays from the samples it skips: each skipped
// sample against the coarse triangle above or below it (same split as the index builder).
float step_error(const Terrain& t, const TerrainChunk& c, int step) {
    auto h = [&](int i, int k) { return t.heights[static_cast<size_t>(k) * t.nx + i]; };
    float worst = 0;
    for (int k = c.k0; k < c.k1; k += step) {
        // The last cell is cut at the chunk's border: a step of 8 over 10 cells gives cells of 8
        // and 2.
        int k2 = std::min(k + step, c.k1);
        for (int i = c.i0; i < c.i1; i += step) {
            int i2 = std::min(i + step, c.i1);
            float ha = h(i, k), hb = h(i2, k), hc = h(i, k2), hd = h(i2, k2);
            for (int kk = k; kk <= k2; ++kk) {
                for (int ii = i; ii <= i2; ++ii) {
                    float u = float(ii - i) / (i2 - i), v = float(kk - k) / (k2 - k);
                    // The split runs from b to c. With corner heights 0, 2, 2, 10 the middle is 0
                    // + 1 + 1 = 2, and the second formula gives 10 - 4 - 4 = 2, so the halves
                    // agree along the diagonal.
                    float coarse = u + v <= 1 ? ha + u * (hb - ha) + v * (hc - ha)
                                              : hd + (1 - u) * (hc - hd) + (1 - v) * (hb - hd);
                    worst = std::max(worst, std::fabs(coarse - h(ii, kk)));
                }
            }
        }
    }
    return worst;
}

}  // namespace

Mesh make_shape_mesh(Shape shape, int detail) {
    bool far = detail > 0;
    switch (shape) {
        case Shape::Box:
            return box();
        // Segment counts are multiples of four so every shape reaches its full size on both
        // cross axes.
        case Shape::Cylinder:
            return cylinder(1, far ? 8 : 12);
        case Shape::Sphere:
            return far ? sphere(8, 4) : sphere(12, 6);
        case Shape::Cone:
            return cone(far ? 8 : 12);
        case Shape::Wheel:
            return cylinder(0, far ? 8 : 16);
    }
    return box();
}

Rgba surface_color(uint8_t surface) {
    switch (surface) {
        case kRoad:
            return {0.47f, 0.43f, 0.37f, 1};
        case kMud:
            return {0.33f, 0.24f, 0.15f, 1};
        case kWater:
            return {0.16f, 0.36f, 0.52f, 1};
        case kRock:
            return {0.50f, 0.49f, 0.47f, 1};
        case kGrass:
        default:
            return {0.32f, 0.50f, 0.21f, 1};
    }
}

float surface_shine(uint8_t surface) {
    return surface == kWater ? 1.0f : surface == kMud ? 0.35f : 0.0f;
}

TerrainMesh build_terrain_mesh(const Terrain& t, int chunk_cells) {
    TerrainMesh out;
    // Too small a grid or too few heights gives an empty mesh with no chunks, which the renderer
    // skips.
    if (t.nx < 2 || t.nz < 2 || t.heights.size() < static_cast<size_t>(t.nx) * t.nz) return out;
    out.nx = t.nx, out.nz = t.nz;
    const bool has_surface = t.surface.size() >= static_cast<size_t>(t.nx) * t.nz;
    auto h = [&](int i, int k) {
        i = std::clamp(i, 0, t.nx - 1);
        k = std::clamp(k, 0, t.nz - 1);
        return t.heights[static_cast<size_t>(k) * t.nx + i];
    };
    out.vertices.resize(static_cast<size_t>(t.nx) * t.nz);
    for (int k = 0; k < t.nz; ++k) {
        for (int i = 0; i < t.nx; ++i) {
            size_t idx = static_cast<size_t>(k) * t.nx + i;
            TerrainVertex& v = out.vertices[idx];
            v.px = t.origin.x + i * t.cell;
            v.py = t.origin.y + h(i, k);
            v.pz = t.origin.z + k * t.cell;
            // Leans away from the rise: heights 2 on the left and 4 on the right with a cell of 1
            // give x = (2 - 4) / 2 = -1 before normalising.
            Vec3 n = normalize({(h(i - 1, k) - h(i + 1, k)) / (2 * t.cell), 1,
                                (h(i, k - 1) - h(i, k + 1)) / (2 * t.cell)});
            v.nx = to_snorm(n.x), v.ny = to_snorm(n.y), v.nz = to_snorm(n.z), v.pad = 0;
            uint8_t s = has_surface ? t.surface[idx] : static_cast<uint8_t>(kGrass);
            Rgba c = surface_color(s);
            // A little per-vertex variation keeps large flat areas from looking plastic.
            uint32_t noise = hash32(static_cast<uint32_t>(idx) * 2654435761U) & 255;
            float jitter = 0.94f + 0.12f * noise / 255.0f;
            v.r = to_byte(c.r * jitter), v.g = to_byte(c.g * jitter), v.b = to_byte(c.b * jitter);
            v.shine = to_byte(surface_shine(s));
        }
    }
    chunk_cells = std::max(chunk_cells, 1);
    // Rounds the cell count up to whole chunks: with 16 cells each, 33 samples make 31 / 16 + 1 =
    // 2 chunks and 34 make 3.
    out.chunks_x = (t.nx - 2) / chunk_cells + 1;
    out.chunks_z = (t.nz - 2) / chunk_cells + 1;
    for (int cz = 0; cz < out.chunks_z; ++cz) {
        for (int cx = 0; cx < out.chunks_x; ++cx) {
            TerrainChunk c;
            c.i0 = cx * chunk_cells, c.k0 = cz * chunk_cells;
            // Inclusive, so neighbours share their border samples: 0 to 16, then 16 to 32.
            c.i1 = std::min(c.i0 + chunk_cells, t.nx - 1);
            c.k1 = std::min(c.k0 + chunk_cells, t.nz - 1);
            float lo = 1e30f, hi = -1e30f;
            for (int k = c.k0; k <= c.k1; ++k) {
                for (int i = c.i0; i <= c.i1; ++i) {
                    float y = out.vertices[static_cast<size_t>(k) * t.nx + i].py;
                    lo = std::min(lo, y), hi = std::max(hi, y);
                }
            }
            c.min = {t.origin.x + c.i0 * t.cell, lo, t.origin.z + c.k0 * t.cell};
            c.max = {t.origin.x + c.i1 * t.cell, hi, t.origin.z + c.k1 * t.cell};
            // error[0] stays 0, as step 1 skips no samples.
            for (int n = 1; n < kTerrainSteps; ++n) c.error[n] = step_error(t, c, 1 << n);
            out.chunks.push_back(c);
        }
    }
    return out;
}

int terrain_step(float d) {
    return d < 16 ? 1 : d < 40 ? 2 : d < 90 ? 4 : 8;
}

int terrain_chunk_step(const TerrainChunk& c, float distance, float cell, float pixels_per_unit,
                       float max_error_px) {
    cell = std::max(cell, 1e-3f);
    int step = std::min(terrain_step(distance / cell), 1 << (kTerrainSteps - 1));
    // The distance is 0 with the camera inside the chunk's bounds; the floor of one cell keeps the
    // division finite.
    float per_unit = pixels_per_unit / std::max(distance, cell);
    // n is the exponent of the step. At distance 100, cell 1 and 500 pixels per unit, the step
    // starts at 8 and a unit covers 5 pixels; an error[3] of 0.8 is 4 pixels, over a limit of 2.5,
    // while an error[2] of 0.4 is 2, so the step becomes 4.
    int n = 0;
    while ((1 << (n + 1)) <= step) ++n;
    while (n > 0 && c.error[n] * per_unit > max_error_px) --n;
    return 1 << n;
}

void terrain_chunk_indices(const TerrainMesh& m, int chunk, int step, const int neighbour[4],
                           std::vector<uint32_t>* out) {
    const TerrainChunk& c = m.chunks[chunk];
    step = std::max(step, 1);
    // Moves a position along an edge to the nearest sample the coarser chunk next to it has
    // there: its grid from `lo`, plus `hi` where the grid overshoots the end.
    auto snap = [](int v, int lo, int hi, int grid) {
        // Ties go up: with lo 0, hi 16 and grid 4, 1 moves to 0 and 2 to 4. With hi 10 and grid 8,
        // 9 moves to 10. The ends stay where they are, so chunk corners never move.
        int below = lo + (v - lo) / grid * grid, above = std::min(below + grid, hi);
        return v - below < above - v ? below : above;
    };
    struct Sample {
        int i, k;
    };
    auto place = [&](int i, int k) -> Sample {
        // Only the finer side moves; the coarser chunk already has its vertices there. Neighbours
        // across an edge share its range, so both sides count the grid from the same start.
        if (i == c.i0 && neighbour[0] > step) k = snap(k, c.k0, c.k1, neighbour[0]);
        if (i == c.i1 && neighbour[1] > step) k = snap(k, c.k0, c.k1, neighbour[1]);
        if (k == c.k0 && neighbour[2] > step) i = snap(i, c.i0, c.i1, neighbour[2]);
        if (k == c.k1 && neighbour[3] > step) i = snap(i, c.i0, c.i1, neighbour[3]);
        return {i, k};
    };
    // Snapping folds some triangles flat; those are dropped rather than sent to the GPU.
    auto tri = [&](Sample a, Sample b, Sample d) {
        // Twice the signed area in sample units, in integers, so the test for zero is exact.
        int area = (d.i - a.i) * (b.k - a.k) - (d.k - a.k) * (b.i - a.i);
        if (area == 0) return;
        auto idx = [&](Sample p) { return static_cast<uint32_t>(p.k) * m.nx + p.i; };
        out->insert(out->end(), {idx(a), idx(b), idx(d)});
    };
    for (int k = c.k0; k < c.k1; k += step) {
        int k2 = std::min(k + step, c.k1);
        for (int i = c.i0; i < c.i1; i += step) {
            int i2 = std::min(i + step, c.i1);
            Sample a = place(i, k), b = place(i2, k), cc = place(i, k2), d = place(i2, k2);
            // This corner order makes both triangles face up, and the b to cc diagonal must stay
            // the one step_error measures against.
            tri(a, cc, b);
            tri(b, cc, d);
        }
    }
}

}  // namespace slog::gfx
