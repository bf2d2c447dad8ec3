#pragma once
// The ground of a scene as world data: a height field with a surface kind per sample, built from
// a terrain object's visual data (its road line, hills, mud and water patches). The physics
// drives on it and the window draws it: both read the same samples through this module.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/range.h"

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

// What a terrain may ask of the builder, in counts: the build is one pass over every sample, and
// for each sample one test per road segment (a road of one point is one) and per mud or water
// disc. The largest field within both bounds builds in a fraction of a second (bench_terrain).
inline constexpr double kMaxTerrainSide = 4097;        // samples along x or along z
inline constexpr double kMaxTerrainSamples = 1 << 20;  // samples per terrain
inline constexpr double kMaxTerrainWork = 1 << 23;     // samples x (segments + discs)
// The numbers of a terrain's visual data.
inline constexpr Range kTerrainSize{1, 100000, "m"};           // "size" along x and z
inline constexpr Range kTerrainCell{1, 64, "m"};               // "cell": between samples
inline constexpr Range kTerrainHeight{-1000, 1000, "m"};       // "height" of the hills
inline constexpr Range kTerrainSeed{0, 2147483647, "", true};  // "seed" of the hills' noise
inline constexpr Range kTerrainTilt{-1, 1, "m/m"};             // "tilt": rise per metre
inline constexpr Range kTerrainPoint{-100000, 100000, "m"};    // road points, disc centres
inline constexpr Range kTerrainRadius{0, 10000, "m"};          // mud and water discs

// What is wrong with a terrain's visual data: numbers out of their ranges, a field past the work
// bounds. Empty when the builder takes the data as it stands.
std::vector<std::string> check_terrain(const Value& visual);

// Builds the field of a terrain object at `position` from its `visual` data ("shape":
// "terrain", "size", "cell", "height", "seed", "roads", "mud", "water", "tilt"). Malformed entries
// are skipped and numbers out of range clamped (`check_terrain` says which); the same data always
// gives the same field, within the work bounds.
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
