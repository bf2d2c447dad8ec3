#pragma once
// The height field builder as it stood before its road search met pieces nearest first and its
// discs were passed over away from a sample: every road piece met in order, every disc measured.
// Kept to show the builder gives the same heights and surfaces bit for bit.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/value.h"
#include "platform/terrain/terrain.h"
#include "platform/terrain/terrain_parts.h"

namespace slog::test::reference {

// The parts that read the data and shape the ground are the builder's own.
using namespace terrain_parts;

// Each piece's lower bound on its distance from a sample at `x` of the row: the larger of its
// box's distances along x and z. `n` is a multiple of eight.
inline void row_bounds(const float* __restrict lo_x, const float* __restrict hi_x,
                       const float* __restrict oz, float* __restrict out, std::size_t n, float x) {
    for (std::size_t j = 0; j < n; j += 8) {
        for (std::size_t q = j; q < j + 8; ++q) {
            float ox = std::max(std::max(lo_x[q] - x, x - hi_x[q]), 0.0f);
            out[q] = std::max(ox, oz[q]);
        }
    }
}

inline HeightField reference_field(Vec3 p, const Value& vis) {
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
    // passed over for the whole row; within a row, a segment whose box is farther than the
    // nearest found so far cannot be nearer.
    struct RoadPiece {
        float ax, az, bx, bz;
        bool point, finite;
        float dx = 0, dz = 0, len2 = 0;  // b - a and its squared length, for segments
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
            pieces.push_back(pc);
        }
    }
    // A row's pieces as plain arrays: every piece's lower bound on its distance from a sample
    // comes from one pass the compiler can vectorise; only then are the pieces met in order,
    // with the same test as one by one. A single point is always measured.
    std::vector<const RoadPiece*> in_row;
    std::vector<float> row_lo_x, row_hi_x, row_oz, bound;
    std::vector<char> row_point;
    for (int k = 0; k < t.nz; ++k) {
        const float z = t.origin.z + k * cell;
        RowNoise broad(z, 46, seed), fine(z, 17, seed + 101);
        in_row.clear(), row_point.clear();
        row_lo_x.clear(), row_hi_x.clear(), row_oz.clear();
        for (const RoadPiece& pc : pieces) {
            float oz =
                pc.point
                    ? 0.0f
                    : std::max(std::max(std::min(pc.az, pc.bz) - z, z - std::max(pc.az, pc.bz)),
                               0.0f);
            if (!pc.point && pc.finite && oz >= 200.0f) continue;
            in_row.push_back(&pc);
            row_point.push_back(pc.point);
            row_lo_x.push_back(std::min(pc.ax, pc.bx));
            row_hi_x.push_back(std::max(pc.ax, pc.bx));
            row_oz.push_back(oz);
        }
        // Padded to whole blocks of eight, which the compiler turns into vector code; the
        // padding's bounds are never read.
        const std::size_t n = in_row.size(), padded = (n + 7) / 8 * 8;
        row_lo_x.resize(padded, 0.0f), row_hi_x.resize(padded, 0.0f), row_oz.resize(padded, 0.0f);
        bound.resize(padded);
        for (int i = 0; i < t.nx; ++i) {
            float x = t.origin.x + i * cell;
            row_bounds(row_lo_x.data(), row_hi_x.data(), row_oz.data(), bound.data(), padded, x);
            const float* b = bound.data();
            float road = 1e9f;
            for (std::size_t j = 0; j < n; ++j) {
                if (b[j] >= std::min(road, 200.0f) && !row_point[j]) continue;
                const RoadPiece& pc = *in_row[j];
                if (pc.point) {
                    road = std::min(road, std::hypot(x - pc.ax, z - pc.az));
                    continue;
                }
                road = std::min(road, segment_distance(x, z, pc.ax, pc.az, pc.dx, pc.dz, pc.len2));
            }
            // Hills rise away from the road into a valley rim, and fall to nothing at the edges
            // so neighbouring areas meet the flat ground between them.
            float flat = t.roads.empty() ? 1 : smoothstep(kRoadWidth * 0.5f + 6, 42, road);
            flat *= 1 + 0.7f * smoothstep(70, 170, road);
            Surface surf = Surface::Grass;
            float sink = 0;
            for (const Disc& m : t.mud) {
                float dm = std::hypot(x - m.x, z - m.z);
                flat *= smoothstep(m.r, m.r + 12, dm);
                if (dm < m.r) surf = Surface::Mud;
            }
            for (const Disc& wd : t.water) {
                float dw = std::hypot(x - wd.x, z - wd.z);
                flat *= smoothstep(wd.r, wd.r + 16, dw);
                if (dw < wd.r) surf = Surface::Water, sink = 0.3f;
            }
            float edge =
                std::min({x - t.origin.x, t.origin.x + w - x, z - t.origin.z, t.origin.z + d - z});
            // The rim at the edge rises into a bank: the world's natural barrier.
            float bank = t.roads.empty() ? 0 : 8 * (1 - smoothstep(0, 20, edge));
            flat *= smoothstep(0, 36, edge);
            float n = 0.65f * broad.at(x) + 0.35f * fine.at(x);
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

}  // namespace slog::test::reference
