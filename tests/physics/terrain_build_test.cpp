// The height field builder against the plain one it replaced (terrain_reference.h): every
// height, surface and bound bit for bit, on the game's own terrains and on generated fields that
// put roads, discs and numbers where rounding and the search's shortcuts could tell them apart.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "physics/fixture.h"
#include "physics/terrain_reference.h"
#include "platform/engine/scene_file.h"

namespace slog::test {
namespace {

constexpr double kNaNd = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::string exact(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%a", static_cast<double>(f));
    return buf;
}

// The first difference between the two builds of `vis` at `at`, or "" when there is none.
std::string difference(Vec3 at, const Value& vis) {
    HeightField a = build_height_field(at, vis), b = reference::reference_field(at, vis);
    auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    if (a.nx != b.nx || a.nz != b.nz) return "grid size";
    if (bits(a.origin.x) != bits(b.origin.x) || bits(a.origin.z) != bits(b.origin.z))
        return "origin";
    if (bits(a.min_height) != bits(b.min_height) || bits(a.max_height) != bits(b.max_height))
        return "height bounds";
    for (std::size_t i = 0; i < a.heights.size(); ++i) {
        std::string where =
            " at sample " + std::to_string(i % a.nx) + ", " + std::to_string(i / a.nx);
        if (bits(a.heights[i]) != bits(b.heights[i]))
            return "height " + exact(a.heights[i]) + " not " + exact(b.heights[i]) + where;
        if (a.surface[i] != b.surface[i])
            return std::string("surface ") + to_string(a.surface[i]) + " not " +
                   to_string(b.surface[i]) + where;
    }
    return "";
}

TEST(TerrainBuild, EveryTerrainOfTheGamesScenesAsBefore) {
    const char* data = std::getenv("SLOG_TEST_DATA");
    ASSERT_NE(data, nullptr);
    int terrains = 0;
    for (auto& entry : std::filesystem::directory_iterator(std::filesystem::path(data) / ".." /
                                                           "assets" / "scenes")) {
        if (entry.path().extension() != ".json") continue;
        Value doc = read_json_file(entry.path());
        auto walk = [&](auto&& self, const Value& o) -> void {
            if (const Value* vis = o.find("visual"); vis && vis->find("shape") &&
                                                     vis->find("shape")->is_string() &&
                                                     vis->find("shape")->as_string() == "terrain") {
                Vec3 at{};
                if (const Value* p = o.find("position"); p && p->is_array())
                    at = {static_cast<float>(p->as_array()[0].as_number()),
                          static_cast<float>(p->as_array()[1].as_number()),
                          static_cast<float>(p->as_array()[2].as_number())};
                const Value* name = o.find("name");
                SCOPED_TRACE(entry.path().filename().string() + " " +
                             (name && name->is_string() ? std::string(name->as_string()) : "?"));
                EXPECT_EQ(difference(at, *vis), "");
                ++terrains;
            }
            if (const Value* ch = o.find("children"); ch && ch->is_array())
                for (auto& c : ch->as_array()) self(self, c);
        };
        for (const char* key : {"objects", "templates"})
            if (const Value* list = doc.find(key); list && list->is_array())
                for (auto& o : list->as_array()) walk(walk, o);
    }
    EXPECT_GE(terrains, 30);  // the three level scenes hold ten each
}

// A small fixed generator: the same fields on every machine.
struct Numbers {
    uint64_t s;
    double unit() {  // in [0, 1)
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) * 0x1p-53;
    }
    double in(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // On a grid of tenths, so that many samples line up with road points along an axis and a
    // point recomputed from its segment's direction lands off by a rounding.
    double tenth(double lo, double hi) { return std::round(in(lo, hi) * 10) / 10; }
};

Value point(double x, double z) {
    return num_list({x, z});
}

struct Shape {
    const char* what;
    Vec3 at;
    double size, cell, seed;
    // Fills `roads`, `mud` and `water`.
    void (*lay)(Numbers&, double size, Value::Array& roads, Value::Array& mud, Value::Array& water);
};

Value field(const Shape& s, Numbers& r) {
    Value::Array roads, mud, water;
    s.lay(r, s.size, roads, mud, water);
    Value::Object v{{"shape", Value(std::string("terrain"))},
                    {"size", num_list({s.size, 1, s.size * 0.9})},
                    {"cell", Value(s.cell)},
                    {"height", Value(r.in(-20, 40))},
                    {"seed", Value(s.seed)},
                    {"tilt", num_list({r.in(-0.05, 0.05), r.in(-0.05, 0.05)})}};
    if (!roads.empty()) v["roads"] = Value(std::move(roads));
    if (!mud.empty()) v["mud"] = Value(std::move(mud));
    if (!water.empty()) v["water"] = Value(std::move(water));
    return Value(std::move(v));
}

// A winding line of `n` points across the field, on tenths.
Value::Array winding(Numbers& r, double size, int n) {
    Value::Array line;
    double x = r.tenth(-size / 2, size / 2), z = -size / 2;
    for (int i = 0; i < n; ++i) {
        line.push_back(point(x, z));
        x = std::clamp(x + r.tenth(-40, 40), -size / 2, size / 2);
        z += r.tenth(0, 2.5 * size / n);
    }
    return line;
}

void discs(Numbers& r, double size, Value::Array& list, int n) {
    for (int i = 0; i < n; ++i)
        list.push_back(
            num_list({r.tenth(-size / 2, size / 2), r.tenth(-size / 2, size / 2), r.tenth(0, 30)}));
}

TEST(TerrainBuild, GeneratedFieldsAsBefore) {
    auto level = [](Numbers& r, double size, Value::Array& roads, Value::Array& mud,
                    Value::Array& water) {
        roads = winding(r, size, 40);
        discs(r, size, mud, 3);
        discs(r, size, water, 2);
    };
    auto crossing = [](Numbers& r, double size, Value::Array& roads, Value::Array& mud,
                       Value::Array& water) {
        for (int l = 0; l < 4; ++l) roads.push_back(Value(winding(r, size, 12)));
        // An axis-aligned line through the field and its mirror: equal distances on both sides.
        roads.push_back(Value(Value::Array{point(-size / 2, 0.1), point(size / 2, 0.1)}));
        roads.push_back(Value(Value::Array{point(0.3, -size / 2), point(0.3, size / 2)}));
        discs(r, size, mud, 4);
        discs(r, size, water, 4);
    };
    auto degenerate = [](Numbers& r, double size, Value::Array& roads, Value::Array& mud,
                         Value::Array&) {
        Value::Array line = winding(r, size, 10), doubled;
        for (auto& p : line) doubled.push_back(p), doubled.push_back(p);  // zero-length pieces
        roads.push_back(Value(std::move(doubled)));
        roads.push_back(Value(Value::Array{point(r.tenth(-50, 50), r.tenth(-50, 50))}));
        roads.push_back(Value(Value::Array{point(1e4, 1e4)}));               // a far single point
        roads.push_back(Value(Value::Array{point(0, 900), point(5, 950)}));  // past 200 m
        discs(r, size, mud, 2);
    };
    auto far = [](Numbers& r, double size, Value::Array& roads, Value::Array&, Value::Array&) {
        // Every piece at least 200 m away, or nearly so: no sample's road within reach.
        roads.push_back(Value(Value::Array{point(-size, size / 2 + 199.5), point(size, size)}));
        roads.push_back(Value(Value::Array{point(size / 2 + 150, -size), point(size, size)}));
        (void)r;
    };
    auto not_finite = [](Numbers& r, double size, Value::Array& roads, Value::Array& mud,
                         Value::Array& water) {
        roads.push_back(Value(winding(r, size, 8)));
        roads.push_back(Value(Value::Array{point(kNaNd, 0), point(10, 10), point(20, kNaNd)}));
        roads.push_back(Value(Value::Array{point(kInf, 3), point(-kInf, 4)}));
        roads.push_back(Value(Value::Array{point(3e38, -3e38), point(-3e38, 3e38)}));  // overflow
        roads.push_back(Value(Value::Array{point(1e20, 0), point(-1e20, 1)}));
        roads.push_back(Value(Value::Array{point(kNaNd, kNaNd)}));
        mud.push_back(num_list({kNaNd, 0, 10}));
        mud.push_back(num_list({0, 0, 1e30}));     // its smoothstep divides by nothing
        mud.push_back(num_list({20, 20, -30}));    // a radius below nothing
        mud.push_back(num_list({-20, 10, kInf}));  // the largest float
        water.push_back(num_list({0, kNaNd, 5}));
        water.push_back(num_list({kInf, 0, 5}));
        discs(r, size, water, 2);
    };
    auto many_discs = [](Numbers& r, double size, Value::Array& roads, Value::Array& mud,
                         Value::Array& water) {
        roads = winding(r, size, 6);
        discs(r, size, mud, 20);
        discs(r, size, water, 20);
        // Discs whose edge lies exactly on a sample row or column.
        mud.push_back(num_list({0, 0, 12}));
        water.push_back(num_list({8, 8, 8}));
    };
    // A segment's far end recomputed from its direction lands a rounding past its box (-29.9 +
    // (10.3 - -29.9) > 10.3 in floats), so beyond it along x the segment measures nearer than
    // its box bound, which equals the distance to the same point as the earlier line's start.
    auto overshoot = [](Numbers&, double, Value::Array& roads, Value::Array&, Value::Array&) {
        roads.push_back(Value(Value::Array{point(10.3f, 0), point(10.3f, 40)}));
        roads.push_back(Value(Value::Array{point(-29.9f, 0), point(10.3f, 0)}));
    };
    const Shape shapes[] = {
        {"a segment's end past its box", {}, 100, 1, 2, overshoot},
        {"level", {}, 300, 8, 7, level},
        {"level, cell 1", {2.5f, 0, -1.5f}, 120, 1, 11, level},
        {"level, cell 64", {}, 3000, 64, 2147483647, level},
        {"level, seed past range", {}, 200, 3, 1e30, level},
        {"level, far off", {1e4f, 5, -3e3f}, 250, 4, 5, level},
        {"level, very far off", {1e12f, 0, -1e12f}, 250, 8, 5, level},
        {"crossing roads", {}, 260, 2, 9, crossing},
        {"crossing roads, cell 5", {0.7f, 0, 0.3f}, 300, 5, 9, crossing},
        {"degenerate pieces", {}, 240, 4, 1, degenerate},
        {"roads out of reach", {}, 300, 6, 1, far},
        {"numbers past their ranges", {}, 200, 4, 3, not_finite},
        {"numbers past their ranges, at NaN", {NAN, 0, 0}, 100, 4, 3, not_finite},
        {"numbers past their ranges, at infinity", {0, 0, INFINITY}, 100, 4, 3, not_finite},
        {"many discs", {}, 200, 2, 4, many_discs},
    };
    for (const Shape& s : shapes)
        for (uint64_t run = 1; run <= 6; ++run) {
            Numbers r{run * 0x9E3779B97F4A7C15ULL};
            Value vis = field(s, r);
            SCOPED_TRACE(std::string(s.what) + ", run " + std::to_string(run));
            EXPECT_EQ(difference(s.at, vis), "");
        }
}

}  // namespace
}  // namespace slog::test
