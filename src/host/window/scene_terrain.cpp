// Terrains from their visual data: a height field shaped round the level's road, with mud and
// water patches, and flat decals that draw the road, mud and water crisply over it.
#include <cstdio>

#include "host/window/scene_view_parts.h"

namespace slog {

using namespace sv;

namespace {

uint32_t g_terrain_version = 1;

// Distance from p to the segment a-b, in the ground plane.
float segment_distance(float px, float pz, float ax, float az, float bx, float bz) {
    float dx = bx - ax, dz = bz - az;
    float len2 = dx * dx + dz * dz;
    float t = len2 > 0 ? std::clamp(((px - ax) * dx + (pz - az) * dz) / len2, 0.0f, 1.0f) : 0;
    float ex = ax + dx * t - px, ez = az + dz * t - pz;
    return std::sqrt(ex * ex + ez * ez);
}

struct Disc {
    float x, z, r;
};

void read_points(const Value* list, std::vector<std::vector<std::pair<float, float>>>& lines) {
    if (!list || !list->is_array()) return;
    auto point = [](const Value& e, std::pair<float, float>& out) {
        if (!e.is_array() || e.as_array().size() < 2) return false;
        auto& a = e.as_array();
        if (!a[0].is_number() || !a[1].is_number()) return false;
        out = {static_cast<float>(a[0].as_number()), static_cast<float>(a[1].as_number())};
        return true;
    };
    // One polyline of [x, z] points, or a list of such polylines.
    auto& arr = list->as_array();
    bool nested = !arr.empty() && arr[0].is_array() && !arr[0].as_array().empty() &&
                  arr[0].as_array()[0].is_array();
    auto one = [&](const Value& l) {
        std::vector<std::pair<float, float>> pts;
        for (auto& e : l.as_array()) {
            std::pair<float, float> p;
            if (point(e, p)) pts.push_back(p);
        }
        if (!pts.empty()) lines.push_back(std::move(pts));
    };
    if (nested) {
        for (auto& l : arr)
            if (l.is_array()) one(l);
    } else {
        one(*list);
    }
}

std::vector<Disc> read_discs(const Value* list) {
    std::vector<Disc> out;
    if (!list || !list->is_array()) return out;
    for (auto& e : list->as_array()) {
        if (!e.is_array() || e.as_array().size() != 3) continue;
        auto& a = e.as_array();
        if (!a[0].is_number() || !a[1].is_number() || !a[2].is_number()) continue;
        out.push_back({static_cast<float>(a[0].as_number()), static_cast<float>(a[1].as_number()),
                       static_cast<float>(a[2].as_number())});
    }
    return out;
}

}  // namespace

SceneView::TerrainData& SceneView::terrain_for(Object& o, const Value* vis, gfx::Vec3 size) {
    gfx::Vec3 p = g(o.position());
    float cell = std::max(1.0f, num(vis, "cell", 8));
    float height = num(vis, "height", 0);
    int seed = static_cast<int>(num(vis, "seed", 0));
    std::vector<std::vector<std::pair<float, float>>> roads;
    read_points(vis->find("roads"), roads);
    std::vector<Disc> mud = read_discs(vis->find("mud")), water = read_discs(vis->find("water"));
    char key[256];
    std::snprintf(key, sizeof key, "%.2f,%.2f,%.2f|%.2f,%.2f|%.2f,%.2f,%d|%zu,%zu,%zu|%.2f", p.x,
                  p.y, p.z, size.x, size.z, cell, height, seed, roads.size(), mud.size(),
                  water.size(), roads.empty() || roads[0].empty() ? 0.0f : roads[0][0].first);
    auto& slot = terrains_[key];
    if (!slot) {
        slot = std::make_unique<TerrainData>();
        TerrainData& td = *slot;
        gfx::Terrain& t = td.terrain;
        t.cell = cell;
        t.nx = std::max(2, static_cast<int>(size.x / cell) + 1);
        t.nz = std::max(2, static_cast<int>(size.z / cell) + 1);
        t.origin = {p.x - (t.nx - 1) * cell * 0.5f, p.y, p.z - (t.nz - 1) * cell * 0.5f};
        t.heights.resize(static_cast<std::size_t>(t.nx) * t.nz);
        t.surface.resize(t.heights.size());
        t.version = g_terrain_version++;
        const float w = (t.nx - 1) * cell, d = (t.nz - 1) * cell;
        float hi = 0;
        for (int k = 0; k < t.nz; ++k) {
            for (int i = 0; i < t.nx; ++i) {
                float x = t.origin.x + i * cell, z = t.origin.z + k * cell;
                float road = 1e9f;
                for (auto& line : roads) {
                    if (line.size() == 1)
                        road = std::min(road, std::hypot(x - line[0].first, z - line[0].second));
                    for (std::size_t s = 0; s + 1 < line.size(); ++s)
                        road =
                            std::min(road, segment_distance(x, z, line[s].first, line[s].second,
                                                            line[s + 1].first, line[s + 1].second));
                }
                // Hills rise away from the road into a valley rim, and fall to nothing at the
                // edges so neighbouring areas meet the flat ground between them.
                float flat = roads.empty() ? 1 : smoothstep(kRoadWidth * 0.5f + 6, 42, road);
                flat *= 1 + 0.7f * smoothstep(70, 170, road);
                uint8_t surf = gfx::kGrass;
                float sink = 0;
                for (const Disc& m : mud) {
                    float dm = std::hypot(x - m.x, z - m.z);
                    flat *= smoothstep(m.r, m.r + 12, dm);
                    if (dm < m.r) surf = gfx::kMud;
                }
                for (const Disc& wd : water) {
                    float dw = std::hypot(x - wd.x, z - wd.z);
                    flat *= smoothstep(wd.r, wd.r + 16, dw);
                    if (dw < wd.r) surf = gfx::kWater, sink = 0.3f;
                }
                float edge = std::min(
                    {x - t.origin.x, t.origin.x + w - x, z - t.origin.z, t.origin.z + d - z});
                flat *= smoothstep(0, 36, edge);
                float n = 0.65f * value_noise(x, z, 46, static_cast<uint32_t>(seed)) +
                          0.35f * value_noise(x, z, 17, static_cast<uint32_t>(seed) + 101);
                float h = height * (0.1f + 0.9f * n) * flat - sink;
                if (surf == gfx::kGrass && road < kRoadWidth * 0.5f + 1) surf = gfx::kRoad;
                if (surf == gfx::kGrass && h > height * 1.15f) surf = gfx::kRock;
                std::size_t idx = static_cast<std::size_t>(k) * t.nx + i;
                t.heights[idx] = h;
                t.surface[idx] = surf;
                hi = std::max(hi, h);
            }
        }
        td.min = {t.origin.x, t.origin.y - 1, t.origin.z};
        td.max = {t.origin.x + w, t.origin.y + hi, t.origin.z + d};
        // Crisp roads, mud and water over the coarse grid: flat strips and discs.
        for (auto& line : roads) {
            for (std::size_t s = 0; s + 1 < line.size(); ++s) {
                float ax = line[s].first, az = line[s].second;
                float bx = line[s + 1].first, bz = line[s + 1].second;
                float len = std::hypot(bx - ax, bz - az);
                if (len < 1e-3f) continue;
                gfx::Instance in;
                in.shape = gfx::Shape::Box;
                in.position = {(ax + bx) * 0.5f, p.y - 0.03f, (az + bz) * 0.5f};
                in.rotation = yaw_q(std::atan2(bx - ax, bz - az));
                in.scale = {kRoadWidth, 0.1f, len + 0.8f};
                in.color = kRoadColor;
                td.decals.push_back(in);
            }
        }
        for (const Disc& m : mud) {
            gfx::Instance in;
            in.shape = gfx::Shape::Cylinder;
            in.position = {m.x, p.y + 0.015f, m.z};
            in.scale = {m.r * 2, 0.04f, m.r * 2};
            in.color = kMudColor;
            td.decals.push_back(in);
        }
        for (const Disc& wd : water) {
            gfx::Instance in;
            in.shape = gfx::Shape::Cylinder;
            in.position = {wd.x, p.y + 0.03f, wd.z};
            in.scale = {wd.r * 2, 0.1f, wd.r * 2};
            in.color = kWaterColor;
            td.decals.push_back(in);
        }
    }
    return *slot;
}

float SceneView::terrain_height(float x, float z) const {
    for (const TerrainData* t : live_terrains_)
        if (x >= t->min.x && x <= t->max.x && z >= t->min.z && z <= t->max.z)
            return t->height_at(x, z);
    return 0;
}

}  // namespace slog
