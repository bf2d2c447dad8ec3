#include "platform/terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "platform/engine/load_cache.h"
#include "platform/engine/object.h"
#include "platform/engine/runtime.h"
#include "platform/terrain/terrain_parts.h"

namespace slog {
namespace {

using namespace terrain_parts;

const Value* terrain_visual(const Object& o) {
    const Value* vis = o.visual().find("visual");
    if (!vis) return nullptr;
    const Value* s = vis->find("shape");
    return s && s->is_string() && s->as_string() == "terrain" ? vis : nullptr;
}

// Grid coordinate `v` held within 0..n - 1; NaN gives 0.
float on_grid(float v, int n) {
    float hi = static_cast<float>(n - 1);
    return v >= 0 ? (v <= hi ? v : hi) : 0.0f;
}

// The larger of a segment's box distances along x and z from a sample: the bound the in-order
// search skipped pieces by.
inline float box_bound(float lo_x, float hi_x, float oz, float x) {
    float ox = std::max(std::max(lo_x - x, x - hi_x), 0.0f);
    return std::max(ox, oz);
}

// For each piece of the row, (cap + slack)^2 less its squared box distance from the sample at
// `x`, lowered past rounding: negative (the sign bit set) where the piece measures strictly
// farther than `cap`. A piece's slack is 2^-20 of its largest coordinate plus 2^-60. With
// u = 2^-24, M the piece's largest coordinate and B the true distance to its box:
// - the squared bound ox^2 + oz^2 (differences, squares and sum rounded once each) is at most
//   (1 + u)^4 B^2, so a piece with a negative result has B > (cap + slack)(1 + 10u) once the
//   factor 1 - 2^-19 and the roundings of both sides are taken into account (a rounded
//   difference is negative exactly when the true one is);
// - for any t in 0..1, the computed point a + d * t lies within 5uM of a true point Q of the
//   segment along each axis (d and d * t rounded once each, the sum once); Q lies in the box, so
//   |Q - p| >= B, and the measured distance is at least (1 - u)^3 (B - 7.1uM) minus at most
//   2^-74 lost to underflow;
// - so it exceeds cap (1 + 6u) + 8.9uM + 2^-61.
// A NaN result comes of a sample at NaN, whose distances are NaN and never the least, or of
// infinite squares, where the piece is past any cap. `n` is a multiple of eight.
// Four lanes at a time, written out: the compiler does not vectorise the plain loop by itself.
// Each lane's operations are those of the plain formula, in its order.
using Lanes = float __attribute__((vector_size(16)));
void row_gaps(const float* __restrict lo_x, const float* __restrict hi_x,
              const float* __restrict oz2, const float* __restrict slack, float* __restrict gap,
              std::size_t n, float x, float cap) {
    constexpr float kShrink = 1.0f - 0x1p-19f;
    const Lanes zero = {0, 0, 0, 0};
    for (std::size_t q = 0; q < n; q += 4) {
        Lanes lo, hi, o2, s;
        std::memcpy(&lo, lo_x + q, sizeof lo), std::memcpy(&hi, hi_x + q, sizeof hi);
        std::memcpy(&o2, oz2 + q, sizeof o2), std::memcpy(&s, slack + q, sizeof s);
        Lanes below = lo - x, above = x - hi;
        Lanes m = below < above ? above : below;  // std::max, lane by lane
        Lanes ox = m < zero ? zero : m;
        Lanes c = cap + s;
        Lanes g = c * c - (ox * ox + o2) * kShrink;
        std::memcpy(gap + q, &g, sizeof g);
    }
}

// Whether every one of the eight gaps at `g` is negative.
bool all_far(const float* g) {
    uint64_t w[4];
    std::memcpy(w, g, sizeof w);
    constexpr uint64_t kSigns = 0x8000000080000000ULL;
    return ((w[0] & w[1] & w[2] & w[3]) & kSigns) == kSigns;
}

// The eight pieces of a block seen as one: the least of their left edges and of their squared
// distances along z, the greatest of their right edges and slacks. `plain`: every piece of it a
// finite segment at a distance along z that is a number.
struct BlockBound {
    float lo_x, hi_x, oz2, slack;
    bool plain;
};

// Whether row_gaps would find every piece of block `b` strictly farther than `cap` from the
// sample at `x`. The same operations on the block's bounds: each is monotone in its operands
// (rounding keeps order), so the block's c * c is at least each piece's and its subtrahend at
// most each piece's, and a negative difference here makes every piece's negative. A NaN or an
// infinite square makes no difference negative and the pieces are tested one by one.
bool block_far(const BlockBound& b, float x, float cap) {
    constexpr float kShrink = 1.0f - 0x1p-19f;
    float ox = std::max(std::max(b.lo_x - x, x - b.hi_x), 0.0f);
    float c = cap + b.slack;
    return b.plain && c * c - (ox * ox + b.oz2) * kShrink < 0;
}

// A mud or water disc as one sample meets it: a factor on the hills' height that is exactly 1 at
// `reach` and beyond (a smoothstep from the radius to `reach`), and a surface inside the radius.
// `skip` is a distance along one axis at which the disc's distance is certainly past `reach`:
// any hypot within four units in the last place is at least (1 - 4u) times either argument, and
// skip is at least reach (1 + 14u). A disc whose numbers are not all finite, or whose smoothstep
// divides by nothing, is never skipped.
struct DiscReach {
    float skip;
    static DiscReach of(const Disc& m, float rise) {
        float reach = m.r + rise;
        bool plain =
            std::isfinite(m.x) && std::isfinite(m.z) && std::isfinite(reach) && reach - m.r > 0;
        return {plain ? reach * (1.0f + 0x1p-20f) : std::numeric_limits<float>::quiet_NaN()};
    }
};

}  // namespace

float HeightField::height_at(float x, float z) const {
    if (nx < 2 || nz < 2) return origin.y;
    float fx = on_grid((x - origin.x) / cell, nx), fz = on_grid((z - origin.z) / cell, nz);
    int i = std::min(static_cast<int>(fx), nx - 2), k = std::min(static_cast<int>(fz), nz - 2);
    float tx = fx - i, tz = fz - k;
    float h;
    if (tx + tz <= 1) {
        float h00 = sample(i, k);
        h = h00 + (sample(i + 1, k) - h00) * tx + (sample(i, k + 1) - h00) * tz;
    } else {
        float h11 = sample(i + 1, k + 1);
        h = h11 + (sample(i, k + 1) - h11) * (1 - tx) + (sample(i + 1, k) - h11) * (1 - tz);
    }
    return origin.y + h;
}

Vec3 HeightField::normal_at(float x, float z) const {
    if (nx < 2 || nz < 2) return {0, 1, 0};
    float fx = on_grid((x - origin.x) / cell, nx), fz = on_grid((z - origin.z) / cell, nz);
    int i = std::min(static_cast<int>(fx), nx - 2), k = std::min(static_cast<int>(fz), nz - 2);
    float dx, dz;  // slopes along x and z of the triangle
    if ((fx - i) + (fz - k) <= 1) {
        dx = sample(i + 1, k) - sample(i, k);
        dz = sample(i, k + 1) - sample(i, k);
    } else {
        dx = sample(i + 1, k + 1) - sample(i, k + 1);
        dz = sample(i + 1, k + 1) - sample(i + 1, k);
    }
    Vec3 n{-dx / cell, 1, -dz / cell};
    return n * (1.0f / n.length());
}

Surface HeightField::surface_at(float x, float z) const {
    if (nx < 1 || nz < 1 || surface.empty()) return Surface::Grass;
    auto i = static_cast<int>(std::lround(on_grid((x - origin.x) / cell, nx)));
    auto k = static_cast<int>(std::lround(on_grid((z - origin.z) / cell, nz)));
    return surface[static_cast<std::size_t>(k) * nx + i];
}

HeightField build_height_field(Vec3 p, const Value& vis) {
    HeightField t;
    Vec3 size = visual_size(&vis);
    auto cell = static_cast<float>(kTerrainCell.nearest(number(vis, "cell", 8)));
    float height = number(vis, "height", 0);
    uint32_t seed = wrap32(std::trunc(number(vis, "seed", 0)));
    // A field tilted as a whole: rise per metre along x and z from its centre.
    float tilt_x = 0, tilt_z = 0;
    if (const Value* tl = vis.find("tilt"); tl && tl->is_array() && tl->as_array().size() == 2 &&
                                            tl->as_array()[0].is_number() &&
                                            tl->as_array()[1].is_number()) {
        tilt_x = to_float(tl->as_array()[0].as_number());
        tilt_z = to_float(tl->as_array()[1].as_number());
    }
    read_lines(vis.find("roads"), t.roads);
    t.mud = read_discs(vis.find("mud"));
    t.water = read_discs(vis.find("water"));
    t.cell = cell;
    // Within the work bounds whatever the data says (`check` refuses a scene past them): fewer
    // samples along z, then roads and patches dropped from the end.
    double nx = std::min(samples_along(size.x, cell), kMaxTerrainSide);
    double nz = std::min(samples_along(size.z, cell), kMaxTerrainSide);
    nz = std::min(nz, std::max(2.0, std::floor(kMaxTerrainSamples / nx)));
    t.nx = static_cast<int>(nx);
    t.nz = static_cast<int>(nz);
    double budget = std::floor(kMaxTerrainWork / (nx * nz));
    if (work_items(t.roads, t.mud.size() + t.water.size()) > budget) {
        auto keep = static_cast<std::size_t>(budget);
        auto trim = [&](auto& list, auto cost) {
            std::size_t n = 0;
            while (n < list.size() && cost(list[n]) <= keep) keep -= cost(list[n++]);
            list.resize(n);
        };
        trim(t.roads, [](auto& line) { return std::max<std::size_t>(line.size(), 2) - 1; });
        trim(t.mud, [](auto&) { return std::size_t{1}; });
        trim(t.water, [](auto&) { return std::size_t{1}; });
    }
    t.origin = {p.x - (t.nx - 1) * cell * 0.5f, p.y, p.z - (t.nz - 1) * cell * 0.5f};
    t.heights.resize(static_cast<std::size_t>(t.nx) * t.nz);
    t.surface.resize(t.heights.size());
    const float w = t.width(), d = t.depth();
    float lo = 0, hi = 0;
    // The road's pieces in their order: single points and segments. Past 170 m the road no
    // longer shapes the ground, so a segment whose box lies 200 m or more from a row along z is
    // passed over for the whole row.
    struct RoadPiece {
        float ax, az, bx, bz;
        bool point, finite;
        float dx = 0, dz = 0, len2 = 0;  // b - a and its squared length, for segments
        float slack = 0;                 // see row_gaps
    };
    std::vector<RoadPiece> pieces;
    for (auto& line : t.roads) {
        if (line.size() == 1) pieces.push_back({line[0].first, line[0].second, 0, 0, true, true});
        for (std::size_t s = 0; s + 1 < line.size(); ++s) {
            RoadPiece pc{line[s].first,      line[s].second, line[s + 1].first,
                         line[s + 1].second, false,          false};
            pc.finite = std::isfinite(pc.ax) && std::isfinite(pc.az) && std::isfinite(pc.bx) &&
                        std::isfinite(pc.bz);
            pc.dx = pc.bx - pc.ax, pc.dz = pc.bz - pc.az;
            pc.len2 = pc.dx * pc.dx + pc.dz * pc.dz;
            float m = std::max(std::max(std::abs(pc.ax), std::abs(pc.az)),
                               std::max(std::abs(pc.bx), std::abs(pc.bz)));
            pc.slack = m * 0x1p-20f + 0x1p-60f;
            pieces.push_back(pc);
        }
    }
    // A sample's road distance is the least distance over the row's pieces, but a piece nearer
    // than a rounded box bound suggested must not be found where the old in-order search would
    // have passed it over. So the search is exact, and says when its answer might differ:
    // - it measures first the piece nearest to the previous sample, then every single point and
    //   piece not all finite, then every piece row_gaps finds within the least distance so
    //   far, capped at 200 m: a piece passed over is strictly farther, so the least distance is
    //   the true least of every piece's measured distance whenever that is under 200 m;
    // - the in-order search, skipping a piece whose box bound is at least its least so far
    //   (capped likewise), finds that same least unless every piece at that distance has a box
    //   bound past its measured distance, the only way the in-order search can pass it over;
    // - beyond 200 m both answers are past 170 m, where no height or surface depends on it.
    // A sample where every nearest piece's bound is past its distance is searched in order.
    std::vector<const RoadPiece*> in_row;
    std::vector<float> row_lo_x, row_hi_x, row_oz, row_oz2, row_slack;
    std::vector<float> gap;
    std::vector<BlockBound> blocks;
    std::vector<uint32_t> always;            // the row's points and pieces not all finite
    std::vector<int> row_of(pieces.size());  // a piece's place in the row, or -1
    std::vector<const Disc*> row_mud, row_water;
    std::vector<float> mud_skip, water_skip, row_mud_skip, row_water_skip;
    for (const Disc& m : t.mud) mud_skip.push_back(DiscReach::of(m, 12).skip);
    for (const Disc& wd : t.water) water_skip.push_back(DiscReach::of(wd, 16).skip);
    // A disc can only be passed over where the samples' coordinates are numbers.
    const bool skip_discs = !std::isnan(t.origin.x) && !std::isnan(t.origin.z);
    std::size_t row_seed = pieces.size();  // the nearest piece of the last row's first sample
    for (int k = 0; k < t.nz; ++k) {
        const float z = t.origin.z + k * cell;
        RowNoise broad(z, 46, seed), fine(z, 17, seed + 101);
        in_row.clear(), always.clear();
        row_lo_x.clear(), row_hi_x.clear(), row_oz.clear(), row_oz2.clear(), row_slack.clear();
        for (std::size_t g = 0; g < pieces.size(); ++g) {
            const RoadPiece& pc = pieces[g];
            float oz =
                pc.point
                    ? 0.0f
                    : std::max(std::max(std::min(pc.az, pc.bz) - z, z - std::max(pc.az, pc.bz)),
                               0.0f);
            row_of[g] = -1;
            if (!pc.point && pc.finite && oz >= 200.0f) continue;
            row_of[g] = static_cast<int>(in_row.size());
            if (pc.point || !pc.finite) always.push_back(static_cast<uint32_t>(in_row.size()));
            in_row.push_back(&pc);
            row_lo_x.push_back(std::min(pc.ax, pc.bx));
            row_hi_x.push_back(std::max(pc.ax, pc.bx));
            row_oz.push_back(oz);
            // The points and the pieces not all finite are measured anyway: never near.
            row_oz2.push_back(pc.point || !pc.finite ? std::numeric_limits<float>::infinity()
                                                     : oz * oz);
            row_slack.push_back(pc.slack);
        }
        // Padded to whole blocks of eight, which the compiler turns into vector code; the
        // padding is never measured.
        const std::size_t n = in_row.size(), padded = (n + 7) / 8 * 8;
        row_lo_x.resize(padded, 0.0f), row_hi_x.resize(padded, 0.0f), row_slack.resize(padded);
        row_oz2.resize(padded, std::numeric_limits<float>::infinity());
        gap.resize(padded);
        blocks.clear();
        for (std::size_t blk = 0; blk < n; blk += 8) {
            BlockBound b{std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::infinity(), 0.0f, true};
            for (std::size_t j = blk; j < blk + 8 && j < n; ++j) {
                b.plain =
                    b.plain && !in_row[j]->point && in_row[j]->finite && !std::isnan(row_oz2[j]);
                b.lo_x = std::min(b.lo_x, row_lo_x[j]), b.hi_x = std::max(b.hi_x, row_hi_x[j]);
                b.oz2 = std::min(b.oz2, row_oz2[j]), b.slack = std::max(b.slack, row_slack[j]);
            }
            blocks.push_back(b);
        }
        auto discs_near = [&](const std::vector<Disc>& all, const std::vector<float>& skip,
                              std::vector<const Disc*>& list, std::vector<float>& list_skip) {
            list.clear(), list_skip.clear();
            for (std::size_t j = 0; j < all.size(); ++j) {
                if (skip_discs && std::abs(z - all[j].z) >= skip[j]) continue;
                list.push_back(&all[j]);
                list_skip.push_back(skip_discs ? skip[j] : std::numeric_limits<float>::quiet_NaN());
            }
        };
        discs_near(t.mud, mud_skip, row_mud, row_mud_skip);
        discs_near(t.water, water_skip, row_water, row_water_skip);
        int seed_piece = row_seed < pieces.size() ? row_of[row_seed] : -1;
        for (int i = 0; i < t.nx; ++i) {
            float x = t.origin.x + i * cell;
            float road = 1e9f;
            bool sound = false;  // some piece at distance `road` has its box bound within it
            int nearest = -1;
            auto measure = [&](std::size_t j) __attribute__((always_inline)) {
                const RoadPiece& pc = *in_row[j];
                float dist;
                bool within;
                if (pc.point) {
                    dist = std::hypot(x - pc.ax, z - pc.az);
                    within = true;  // the in-order search measures every point
                } else {
                    dist = segment_distance(x, z, pc.ax, pc.az, pc.dx, pc.dz, pc.len2);
                    within = box_bound(row_lo_x[j], row_hi_x[j], row_oz[j], x) <= dist;
                }
                if (dist < road) {
                    road = dist, sound = within, nearest = static_cast<int>(j);
                } else if (dist == road) {
                    sound = sound || within;
                }
            };
            if (seed_piece >= 0) measure(static_cast<std::size_t>(seed_piece));
            for (uint32_t j : always)
                if (static_cast<int>(j) != seed_piece) measure(j);
            // Block by block, each against the least distance so far: a piece passed over is
            // strictly farther than it, so it could neither be the least nor tie with it.
            for (std::size_t blk = 0; blk < padded; blk += 8) {
                const float cap = std::min(road, 200.0f);
                if (block_far(blocks[blk / 8], x, cap)) continue;
                row_gaps(row_lo_x.data() + blk, row_hi_x.data() + blk, row_oz2.data() + blk,
                         row_slack.data() + blk, gap.data() + blk, 8, x, cap);
                // The seed piece was measured first: its gap set negative, as a far one's.
                if (seed_piece >= 0 && static_cast<std::size_t>(seed_piece) / 8 == blk / 8)
                    gap[seed_piece] = -1.0f;
                if (all_far(gap.data() + blk)) continue;
                for (std::size_t j = blk, end = std::min(blk + 8, n); j < end; ++j)
                    if (!std::signbit(gap[j])) measure(j);
            }
            if (road < 200.0f && !sound) {
                road = 1e9f;
                for (std::size_t j = 0; j < n; ++j) {
                    const RoadPiece& pc = *in_row[j];
                    if (pc.point) {
                        road = std::min(road, std::hypot(x - pc.ax, z - pc.az));
                        continue;
                    }
                    if (box_bound(row_lo_x[j], row_hi_x[j], row_oz[j], x) >= std::min(road, 200.0f))
                        continue;
                    road =
                        std::min(road, segment_distance(x, z, pc.ax, pc.az, pc.dx, pc.dz, pc.len2));
                }
            }
            if (nearest >= 0) seed_piece = nearest;
            if (i == 0) row_seed = nearest >= 0 ? in_row[nearest] - pieces.data() : pieces.size();
            // Hills rise away from the road into a valley rim, and fall to nothing at the edges
            // so neighbouring areas meet the flat ground between them.
            float flat = t.roads.empty() ? 1 : smoothstep(kRoadWidth * 0.5f + 6, 42, road);
            flat *= 1 + 0.7f * smoothstep(70, 170, road);
            Surface surf = Surface::Grass;
            float sink = 0;
            for (std::size_t j = 0; j < row_mud.size(); ++j) {
                const Disc& m = *row_mud[j];
                if (std::abs(x - m.x) >= row_mud_skip[j]) continue;
                float dm = std::hypot(x - m.x, z - m.z);
                flat *= smoothstep(m.r, m.r + 12, dm);
                if (dm < m.r) surf = Surface::Mud;
            }
            for (std::size_t j = 0; j < row_water.size(); ++j) {
                const Disc& wd = *row_water[j];
                if (std::abs(x - wd.x) >= row_water_skip[j]) continue;
                float dw = std::hypot(x - wd.x, z - wd.z);
                flat *= smoothstep(wd.r, wd.r + 16, dw);
                if (dw < wd.r) surf = Surface::Water, sink = 0.3f;
            }
            float edge =
                std::min({x - t.origin.x, t.origin.x + w - x, z - t.origin.z, t.origin.z + d - z});
            // The rim at the edge rises into a bank: the world's natural barrier.
            float bank = t.roads.empty() ? 0 : 8 * (1 - smoothstep(0, 20, edge));
            flat *= smoothstep(0, 36, edge);
            float n = 0.65f * broad.along(x) + 0.35f * fine.along(x);
            float h = height * (0.1f + 0.9f * n) * flat - sink + bank + tilt_x * (x - p.x) +
                      tilt_z * (z - p.z);
            if (!std::isfinite(h)) h = 0;  // numbers past their ranges, built all the same
            if (surf == Surface::Grass && road < kRoadWidth * 0.5f + 1) surf = Surface::Road;
            if (surf == Surface::Grass && (h > height * 1.15f || bank > 2)) surf = Surface::Rock;
            std::size_t idx = static_cast<std::size_t>(k) * t.nx + i;
            t.heights[idx] = h;
            t.surface[idx] = surf;
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    }
    // Heights given sample by sample (a hand-made or measured field) replace the shaped ones.
    if (const Value* given = vis.find("heights");
        given && given->is_array() && given->as_array().size() == t.heights.size()) {
        lo = hi = 0;
        auto a = given->as_array();
        for (std::size_t i = 0; i < a.size(); ++i) {
            float h = a[i].is_number() ? to_float(a[i].as_number()) : 0.0f;
            t.heights[i] = std::isfinite(h) ? h : 0.0f;
            t.surface[i] = Surface::Grass;
            lo = std::min(lo, t.heights[i]);
            hi = std::max(hi, t.heights[i]);
        }
    }
    t.min_height = lo;
    t.max_height = hi;
    return t;
}

namespace {

struct TerrainCache {
    std::map<std::string, std::shared_ptr<const HeightField>> fields;
};

struct BuiltTerrain {
    std::vector<std::string> problems;
    std::shared_ptr<const HeightField> field;
};

// Every number a field is built from, to the last bit, so that a cache that outlives this
// runtime's scenes can share it too. A number goes in as '#' and its eight bytes (formatting it
// as text cost more than the rest of a cached look-up); the mark keeps the bytes of a number
// from ever reading as a bracket or a name.
std::string key_of(Vec3 p, const Value& v) {
    std::string key;
    key.reserve(256);
    auto put = [&](double x) {
        char bytes[1 + sizeof x] = {'#'};
        std::memcpy(bytes + 1, &x, sizeof x);
        key.append(bytes, sizeof bytes);
    };
    put(p.x), put(p.y), put(p.z);
    Vec3 s = visual_size(&v);
    put(s.x), put(s.z);
    put(number(v, "cell", 8)), put(number(v, "height", 0)), put(number(v, "seed", 0));
    // Every number of the layout, in order: two terrains that differ anywhere differ here.
    auto walk = [&](auto&& self, const Value* x) -> void {
        if (!x) return;
        if (x->is_number()) put(x->as_number());
        if (x->is_array()) {
            key += '[';
            for (auto& e : x->as_array()) self(self, &e);
            key += ']';
        }
    };
    for (const char* k : {"roads", "mud", "water", "tilt", "heights"}) {
        key += k;
        walk(walk, v.find(k));
    }
    return key;
}

}  // namespace

Vec3 visual_size(const Value* vis) {
    const Value* f = vis ? vis->find("size") : nullptr;
    if (!f || !f->is_array() || f->as_array().size() != 3) return {1, 1, 1};
    auto a = f->as_array();
    for (auto& e : a)
        if (!e.is_number()) return {1, 1, 1};
    return {to_float(a[0].as_number()), to_float(a[1].as_number()), to_float(a[2].as_number())};
}

bool is_terrain(const Object& o) {
    return terrain_visual(o) != nullptr;
}

std::vector<std::string> check_terrain(const Value& vis) {
    std::vector<std::string> out;
    auto number = [&](const char* key, const Range& r) -> std::optional<double> {
        const Value* v = vis.find(key);
        if (!v || !v->is_number()) return std::nullopt;
        if (!r.holds(v->as_number())) {
            out.push_back(std::string("visual: \"") + key + "\" " + r.refuse(v->as_number()));
            return std::nullopt;
        }
        return v->as_number();
    };
    // Each entry of a list of points or discs: [x, z] or [x, z, radius].
    auto points = [&](const char* key) {
        const Value* list = vis.find(key);
        if (!list || !list->is_array()) return;
        bool disc = std::string_view(key) != "roads";
        std::size_t i = 0;
        auto one = [&](const Value& e) {
            if (!e.is_array()) return;
            auto a = e.as_array();
            const char* what[] = {"x", "z", "radius"};
            for (std::size_t j = 0; j < a.size() && j < 3; ++j) {
                const Range& r = j == 2 ? kTerrainRadius : kTerrainPoint;
                if (a[j].is_number() && !r.holds(a[j].as_number())) {
                    out.push_back(std::string("visual: \"") + key + "\" [" + std::to_string(i) +
                                  "] " + what[j] + " " + r.refuse(a[j].as_number()));
                    return;
                }
            }
        };
        for (auto& e : list->as_array()) {
            // Roads may be one line of points or a list of lines.
            if (!disc && e.is_array() && !e.as_array().empty() && e.as_array()[0].is_array())
                for (auto& pt : e.as_array()) one(pt);
            else
                one(e);
            ++i;
        }
    };
    std::optional<double> sx, sz;
    if (const Value* f = vis.find("size"); f && f->is_array() && f->as_array().size() == 3) {
        auto side = [&](const Value& e, const char* axis) -> std::optional<double> {
            if (!e.is_number()) return std::nullopt;
            if (kTerrainSize.holds(e.as_number())) return e.as_number();
            out.push_back(std::string("visual: \"size\" ") + axis + " " +
                          kTerrainSize.refuse(e.as_number()));
            return std::nullopt;
        };
        sx = side(f->as_array()[0], "x");
        if (sx || !f->as_array()[0].is_number()) sz = side(f->as_array()[2], "z");
    }
    auto cell = number("cell", kTerrainCell);
    number("height", kTerrainHeight);
    number("seed", kTerrainSeed);
    if (const Value* tl = vis.find("tilt"); tl && tl->is_array())
        for (auto& e : tl->as_array())
            if (e.is_number() && !kTerrainTilt.holds(e.as_number())) {
                out.push_back("visual: \"tilt\" " + kTerrainTilt.refuse(e.as_number()));
                break;
            }
    points("roads");
    points("mud");
    points("water");
    if (!sx || !sz || (vis.find("cell") && !cell)) return out;
    auto c = static_cast<float>(cell.value_or(8));
    double nx = samples_along(static_cast<float>(*sx), c);
    double nz = samples_along(static_cast<float>(*sz), c);
    auto count = [](double n) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", n);
        return std::string(buf);
    };
    if (nx > kMaxTerrainSide || nz > kMaxTerrainSide || nx * nz > kMaxTerrainSamples) {
        out.push_back("visual: a terrain of " + count(nx) + " x " + count(nz) + " samples (" +
                      count(nx * nz) + ") is past the bound of " + count(kMaxTerrainSide) +
                      " along a side and " + count(kMaxTerrainSamples) + " in all");
        return out;
    }
    std::vector<std::vector<std::pair<float, float>>> roads;
    read_lines(vis.find("roads"), roads);
    double items = work_items(
        roads, read_discs(vis.find("mud")).size() + read_discs(vis.find("water")).size());
    if (nx * nz * items > kMaxTerrainWork)
        out.push_back("visual: " + count(nx * nz) + " samples x " + count(items) +
                      " road segments and discs is " + count(nx * nz * items) +
                      ", past the bound of " + count(kMaxTerrainWork));
    return out;
}

std::shared_ptr<const HeightField> terrain_of(Runtime& rt, const Object& o) {
    const Value* vis = terrain_visual(o);
    if (!vis) return nullptr;
    Vec3 p = o.position();
    auto& slot = rt.global<TerrainCache>().fields[key_of(p, *vis)];
    if (slot) return slot;
    // Loaded scenes are checked; a terrain that game code or a test built is clamped.
    auto log = [&](const std::vector<std::string>& problems) {
        for (auto& problem : problems)
            rt.log_error("terrain '" + o.path() + "': " + problem + "; built within range");
    };
    if (LoadCache* cache = rt.load_cache()) {
        // Built once for every runtime sharing the cache; each still says what it clamped.
        auto built = cache->shared<BuiltTerrain>(key_of(p, *vis), [&] {
            auto b = std::make_shared<BuiltTerrain>();
            b->problems = check_terrain(*vis);
            b->field = std::make_shared<const HeightField>(build_height_field(p, *vis));
            return std::shared_ptr<const BuiltTerrain>(std::move(b));
        });
        log(built->problems);
        slot = built->field;
    } else {
        log(check_terrain(*vis));
        slot = std::make_shared<const HeightField>(build_height_field(p, *vis));
    }
    return slot;
}

float surface_grip(Surface s) {
    switch (s) {
        case Surface::Road:
            return 1.0f;
        case Surface::Grass:
            return 0.8f;
        case Surface::Mud:
            return 0.55f;
        case Surface::Water:
            return 0.65f;
        case Surface::Rock:
            return 0.9f;
    }
    return 1.0f;
}

const char* to_string(Surface s) {
    static const char* names[] = {"road", "grass", "mud", "water", "rock"};
    return names[static_cast<int>(s)];
}

}  // namespace slog
