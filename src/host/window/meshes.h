#pragma once
// CPU-side geometry: the unit shape meshes and terrain height-field meshes. Front faces have
// cross(b - a, c - a) pointing outward, which reads clockwise on screen in our left-handed
// space, so the renderer culls with a clockwise front face.
#include <cstdint>
#include <vector>

#include "host/window/draw_list.h"

namespace slog::gfx {

struct MeshVertex {
    float px, py, pz;
    float nx, ny, nz;
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
};

// detail 0 for things near the camera, 1 for the low-poly stand-in used far away.
inline constexpr int kShapeDetails = 2;
Mesh make_shape_mesh(Shape shape, int detail = 0);

struct TerrainVertex {
    float px, py, pz;
    int8_t nx, ny, nz, pad;  // unit normal, snorm8
    uint8_t r, g, b, shine;  // colour; shine is the sun glint (wet mud, water)
};
static_assert(sizeof(TerrainVertex) == 20);

inline constexpr int kTerrainSteps = 5;  // sample steps 1, 2, 4, 8, 16

// A square block of cells, [i0, i1] x [k0, k1] in sample coordinates.
struct TerrainChunk {
    int i0 = 0, k0 = 0, i1 = 0, k1 = 0;
    Vec3 min, max;  // bounds for culling and level of detail
    // Largest height difference (units) between the chunk drawn every 1 << n samples and the
    // full height field.
    float error[kTerrainSteps] = {};
};

struct TerrainMesh {
    int nx = 0, nz = 0;
    std::vector<TerrainVertex> vertices;  // nx * nz, one per height sample
    int chunks_x = 0, chunks_z = 0;
    std::vector<TerrainChunk> chunks;  // row by row along +Z
};

inline constexpr int kTerrainChunkCells = 16;
TerrainMesh build_terrain_mesh(const Terrain& terrain, int chunk_cells = kTerrainChunkCells);

// Sample step for a chunk this many cells from the camera: 1 near, coarser far away.
int terrain_step(float distance_cells);

// The step to draw a chunk with: terrain_step, made finer while the chunk's shape would be off by
// more than `max_error_px` pixels (`pixels_per_unit` at distance 1), so things standing on hills
// far away neither float nor sink.
int terrain_chunk_step(const TerrainChunk& chunk, float distance, float cell, float pixels_per_unit,
                       float max_error_px = 2.5f);

// Appends the triangles of one chunk drawn every `step` samples. `neighbour_steps` are the steps
// of the chunks across its -X, +X, -Z and +Z edges (0 where there is none): along an edge
// shared with a coarser neighbour the edge vertices snap to that neighbour's samples, so the
// two meet without cracks.
void terrain_chunk_indices(const TerrainMesh& mesh, int chunk, int step,
                           const int neighbour_steps[4], std::vector<uint32_t>* out);

// Base colour and glint of each surface kind; unknown kinds draw as grass.
Rgba surface_color(uint8_t surface);
float surface_shine(uint8_t surface);

}  // namespace slog::gfx
