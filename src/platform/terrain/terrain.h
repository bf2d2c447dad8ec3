#pragma once
// The ground of a scene as world data: a height field with a surface kind per sample, built from
// a terrain object's visual data (its road line, hills, mud and water patches). The physics
// drives on it and the window draws it: both read the same samples through this module.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/engine/math.h"

namespace slog {

class Object;
class Runtime;
class Value;

enum class Surface : uint8_t { Road = 0, Grass = 1, Mud = 2, Water = 3, Rock = 4 };

struct Disc {
    float x, z, r;
};

// Heights are sampled on a grid; between samples each cell is two triangles split along the
// diagonal from (i + 1, k) to (i, k + 1), the way the physics and the mesh both cut it.
struct HeightField {
    Vec3 origin;  // sample (0, 0); sample (i, k) is at origin + (i * cell, h, k * cell)
    float cell = 8;
    int nx = 0, nz = 0;
    std::vector<float> heights;    // nx * nz, row by row along +Z, relative to origin.y
    std::vector<Surface> surface;  // nx * nz
    float min_height = 0, max_height = 0;
    // What the field was shaped from, for the window's crisp road strips and patches.
    std::vector<std::vector<std::pair<float, float>>> roads;
    std::vector<Disc> mud, water;

    float width() const { return (nx - 1) * cell; }
    float depth() const { return (nz - 1) * cell; }
    bool contains(float x, float z) const {
        return x >= origin.x && z >= origin.z && x <= origin.x + width() && z <= origin.z + depth();
    }
    float sample(int i, int k) const { return heights[static_cast<std::size_t>(k) * nx + i]; }
    // World height of the ground at (x, z), clamped to the field's edge.
    float height_at(float x, float z) const;
    // Upward unit normal of the triangle under (x, z).
    Vec3 normal_at(float x, float z) const;
    // Surface kind of the nearest sample.
    Surface surface_at(float x, float z) const;
};

// Builds the field of a terrain object at `position` from its `visual` data ("shape":
// "terrain", "size", "cell", "height", "seed", "roads", "mud", "water", "tilt"). Malformed entries
// are skipped; the same data always gives the same field.
HeightField build_height_field(Vec3 position, const Value& visual);

// The fields of a runtime's terrain objects, built once per placement and shared by everyone
// who asks (the physics, the window, tests).
std::shared_ptr<const HeightField> terrain_of(Runtime& rt, const Object& o);
// The "size" of an object's visual data (a terrain's, a prop's), or 1 1 1 where it is not three
// numbers.
Vec3 visual_size(const Value* visual);
// Whether `o` carries terrain visual data.
bool is_terrain(const Object& o);

// Tyre grip on a surface, as a share of grip on the road.
float surface_grip(Surface s);
const char* to_string(Surface s);

}  // namespace slog
