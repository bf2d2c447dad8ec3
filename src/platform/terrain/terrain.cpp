#include "platform/terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "platform/engine/object.h"
#include "platform/engine/runtime.h"

namespace slog {
namespace {

constexpr float kRoadWidth = 7;

// Smooth value noise in 0..1 on a lattice of `cell` metres.
float value_noise(float x, float z, float cell, uint32_t seed) {
    float fx = x / cell, fz = z / cell;
    float ix = std::floor(fx), iz = std::floor(fz);
    float tx = fx - ix, tz = fz - iz;
    auto at = [&](float a, float b) {
        auto ia = static_cast<uint32_t>(static_cast<int32_t>(a));
        auto ib = static_cast<uint32_t>(static_cast<int32_t>(b));
        return hash01(ia * 374761393U + ib * 668265263U + seed * 2246822519U);
    };
    tx = tx * tx * (3 - 2 * tx);
    tz = tz * tz * (3 - 2 * tz);
    float a = at(ix, iz), b = at(ix + 1, iz), c = at(ix, iz + 1), d = at(ix + 1, iz + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * tz;
}

float segment_distance(float px, float pz, float ax, float az, float bx, float bz) {
    float dx = bx - ax, dz = bz - az;
    float len2 = dx * dx + dz * dz;
    float t = len2 > 0 ? std::clamp(((px - ax) * dx + (pz - az) * dz) / len2, 0.0f, 1.0f) : 0;
    float ex = ax + dx * t - px, ez = az + dz * t - pz;
    return std::sqrt(ex * ex + ez * ez);
}

float number(const Value& v, std::string_view key, float fallback) {
    const Value* f = v.find(key);
    return f && f->is_number() ? static_cast<float>(f->as_number()) : fallback;
}

// One polyline of [x, z] points, or a list of such polylines.
void read_lines(const Value* list, std::vector<std::vector<std::pair<float, float>>>& lines) {
    if (!list || !list->is_array()) return;
    auto point = [](const Value& e, std::pair<float, float>& out) {
        if (!e.is_array() || e.as_array().size() < 2) return false;
        auto& a = e.as_array();
        if (!a[0].is_number() || !a[1].is_number()) return false;
        out = {static_cast<float>(a[0].as_number()), static_cast<float>(a[1].as_number())};
        return true;
    };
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

const Value* terrain_visual(const Object& o) {
    const Value* vis = o.visual().find("visual");
    if (!vis) return nullptr;
    const Value* s = vis->find("shape");
    return s && s->is_string() && s->as_string() == "terrain" ? vis : nullptr;
}

}  // namespace

float HeightField::height_at(float x, float z) const {
    if (nx < 2 || nz < 2) return origin.y;
    float fx = std::clamp((x - origin.x) / cell, 0.0f, static_cast<float>(nx - 1));
    float fz = std::clamp((z - origin.z) / cell, 0.0f, static_cast<float>(nz - 1));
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
    float fx = std::clamp((x - origin.x) / cell, 0.0f, static_cast<float>(nx - 1));
    float fz = std::clamp((z - origin.z) / cell, 0.0f, static_cast<float>(nz - 1));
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
    int i = std::clamp(static_cast<int>(std::lround((x - origin.x) / cell)), 0, nx - 1);
    int k = std::clamp(static_cast<int>(std::lround((z - origin.z) / cell)), 0, nz - 1);
    return surface[static_cast<std::size_t>(k) * nx + i];
}

HeightField build_height_field(Vec3 p, const Value& vis) {
    HeightField t;
    Vec3 size = visual_size(&vis);
    float cell = std::max(1.0f, number(vis, "cell", 8));
    float height = number(vis, "height", 0);
    int seed = static_cast<int>(number(vis, "seed", 0));
    // A field tilted as a whole: rise per metre along x and z from its centre.
    float tilt_x = 0, tilt_z = 0;
    if (const Value* tl = vis.find("tilt"); tl && tl->is_array() && tl->as_array().size() == 2 &&
                                            tl->as_array()[0].is_number() &&
                                            tl->as_array()[1].is_number()) {
        tilt_x = static_cast<float>(tl->as_array()[0].as_number());
        tilt_z = static_cast<float>(tl->as_array()[1].as_number());
    }
    read_lines(vis.find("roads"), t.roads);
    t.mud = read_discs(vis.find("mud"));
    t.water = read_discs(vis.find("water"));
    t.cell = cell;
    t.nx = std::clamp(static_cast<int>(size.x / cell) + 1, 2, 4097);
    t.nz = std::clamp(static_cast<int>(size.z / cell) + 1, 2, 4097);
    t.origin = {p.x - (t.nx - 1) * cell * 0.5f, p.y, p.z - (t.nz - 1) * cell * 0.5f};
    t.heights.resize(static_cast<std::size_t>(t.nx) * t.nz);
    t.surface.resize(t.heights.size());
    const float w = t.width(), d = t.depth();
    float lo = 0, hi = 0;
    for (int k = 0; k < t.nz; ++k) {
        for (int i = 0; i < t.nx; ++i) {
            float x = t.origin.x + i * cell, z = t.origin.z + k * cell;
            // Past 170 m the road no longer shapes the ground; a segment whose box is farther
            // than the nearest found so far cannot be nearer.
            float road = 1e9f;
            for (auto& line : t.roads) {
                if (line.size() == 1)
                    road = std::min(road, std::hypot(x - line[0].first, z - line[0].second));
                for (std::size_t s = 0; s + 1 < line.size(); ++s) {
                    float ax = line[s].first, az = line[s].second;
                    float bx = line[s + 1].first, bz = line[s + 1].second;
                    float ox = std::max({std::min(ax, bx) - x, x - std::max(ax, bx), 0.0f});
                    float oz = std::max({std::min(az, bz) - z, z - std::max(az, bz), 0.0f});
                    if (std::max(ox, oz) >= std::min(road, 200.0f)) continue;
                    road = std::min(road, segment_distance(x, z, ax, az, bx, bz));
                }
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
            float n = 0.65f * value_noise(x, z, 46, static_cast<uint32_t>(seed)) +
                      0.35f * value_noise(x, z, 17, static_cast<uint32_t>(seed) + 101);
            float h = height * (0.1f + 0.9f * n) * flat - sink + bank + tilt_x * (x - p.x) +
                      tilt_z * (z - p.z);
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
        auto& a = given->as_array();
        for (std::size_t i = 0; i < a.size(); ++i) {
            t.heights[i] = a[i].is_number() ? static_cast<float>(a[i].as_number()) : 0.0f;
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

std::string key_of(Vec3 p, const Value& v) {
    std::string key;
    char buf[64];
    auto put = [&](double x) {
        std::snprintf(buf, sizeof buf, "%.4f,", x);
        key += buf;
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
    auto& a = f->as_array();
    for (auto& e : a)
        if (!e.is_number()) return {1, 1, 1};
    return {static_cast<float>(a[0].as_number()), static_cast<float>(a[1].as_number()),
            static_cast<float>(a[2].as_number())};
}

bool is_terrain(const Object& o) {
    return terrain_visual(o) != nullptr;
}

std::shared_ptr<const HeightField> terrain_of(Runtime& rt, const Object& o) {
    const Value* vis = terrain_visual(o);
    if (!vis) return nullptr;
    Vec3 p = o.position();
    auto& slot = rt.global<TerrainCache>().fields[key_of(p, *vis)];
    if (!slot) slot = std::make_shared<const HeightField>(build_height_field(p, *vis));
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
