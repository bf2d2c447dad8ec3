#pragma once
// The height field builder's parts that read a terrain's data and shape its ground, shared with
// the tests' copy of the builder as it stood before its road search changed, so that copy holds
// only what differs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/value.h"
#include "platform/terrain/terrain.h"

namespace slog::terrain_parts {

inline constexpr float kRoadWidth = 7;

// A whole number as the hash takes it: wrapped to 32 bits. Converting a float past the range of
// an integer is undefined, so the wrap is done in floating point there.
inline uint32_t wrap32(float whole) {
    if (std::abs(whole) < 2147483648.0f) return static_cast<uint32_t>(static_cast<int32_t>(whole));
    if (!std::isfinite(whole)) return 0;
    double w = std::fmod(static_cast<double>(whole), 4294967296.0);  // exact: `whole` is whole
    return static_cast<uint32_t>(w < 0 ? w + 4294967296.0 : w);
}

// A number of the visual data as a float: past the float's range, the largest float.
inline float to_float(double d) {
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(d > kMax ? kMax : d < -kMax ? -kMax : d);
}

// Smooth value noise in 0..1 on a lattice of `cell` metres, along one row of constant z. The
// row's lattice terms are worked out once, and the corner values of the last two lattice columns
// are kept: a field's samples are several to a lattice cell, so most samples hash nothing. Every
// value is the one the plain formula gives, bit for bit: the same operations on the same floats.
class RowNoise {
  public:
    RowNoise(float z, float cell, uint32_t seed) : cell_(cell) {
        float fz = z / cell;
        float iz = std::floor(fz);
        float tz = fz - iz;
        tz_ = tz * tz * (3 - 2 * tz);
        row0_ = wrap32(iz) * 668265263U + seed * 2246822519U;
        row1_ = wrap32(iz + 1) * 668265263U + seed * 2246822519U;
    }

    float at(float x) {
        float fx = x / cell_;
        float ix = std::floor(fx);
        float tx = fx - ix;
        tx = tx * tx * (3 - 2 * tx);
        const Column& l = column(ix);
        const Column& r = column(ix + 1);
        float a = l.near, b = r.near, c = l.far, d = r.far;
        return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * tz_;
    }

    // at(x), keeping the corner values of the last lattice cell met: a row's samples meet each
    // cell several times in turn, and then look nothing up. The same values in the same formula.
    float along(float x) {
        float fx = x / cell_;
        float ix = std::floor(fx);
        float tx = fx - ix;
        tx = tx * tx * (3 - 2 * tx);
        if (!(ix == cell_ix_)) {  // a NaN never matches
            const Column& l = column(ix);
            float l_near = l.near, l_far = l.far;
            const Column& r = column(ix + 1);
            corner_ = {l_near, r.near, l_far, r.far};
            cell_ix_ = ix;
        }
        auto [a, b, c, d] = corner_;
        return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * tz_;
    }

  private:
    struct Corners {
        float a, b, c, d;
    };
    float cell_ix_ = std::numeric_limits<float>::quiet_NaN();
    Corners corner_{};
    struct Column {
        float key;        // the lattice column as the hash takes it; equal floats hash alike
        float near, far;  // the values at rows iz and iz + 1
        bool set;
    };
    const Column& column(float key) {
        for (Column& c : kept_)
            if (c.set && c.key == key) return c;
        Column& c = kept_[next_];
        next_ ^= 1;
        uint32_t h = wrap32(key) * 374761393U;
        c = {key, hash01(h + row0_), hash01(h + row1_), true};
        return c;
    }
    float cell_, tz_;
    uint32_t row0_, row1_;
    Column kept_[2] = {};
    int next_ = 0;
};

// Distance from (px, pz) to the segment from (ax, az) along (dx, dz), whose squared length is
// len2: the segment's own terms come from its piece, worked out once for every sample.
inline float segment_distance(float px, float pz, float ax, float az, float dx, float dz,
                              float len2) {
    float t = len2 > 0 ? std::clamp(((px - ax) * dx + (pz - az) * dz) / len2, 0.0f, 1.0f) : 0;
    float ex = ax + dx * t - px, ez = az + dz * t - pz;
    return std::sqrt(ex * ex + ez * ez);
}

inline float number(const Value& v, std::string_view key, float fallback) {
    const Value* f = v.find(key);
    return f && f->is_number() ? to_float(f->as_number()) : fallback;
}

// One polyline of [x, z] points, or a list of such polylines.
inline void read_lines(const Value* list,
                       std::vector<std::vector<std::pair<float, float>>>& lines) {
    if (!list || !list->is_array()) return;
    auto point = [](const Value& e, std::pair<float, float>& out) {
        if (!e.is_array() || e.as_array().size() < 2) return false;
        auto a = e.as_array();
        if (!a[0].is_number() || !a[1].is_number()) return false;
        out = {to_float(a[0].as_number()), to_float(a[1].as_number())};
        return true;
    };
    auto arr = list->as_array();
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

inline std::vector<Disc> read_discs(const Value* list) {
    std::vector<Disc> out;
    if (!list || !list->is_array()) return out;
    for (auto& e : list->as_array()) {
        if (!e.is_array() || e.as_array().size() != 3) continue;
        auto a = e.as_array();
        if (!a[0].is_number() || !a[1].is_number() || !a[2].is_number()) continue;
        out.push_back(
            {to_float(a[0].as_number()), to_float(a[1].as_number()), to_float(a[2].as_number())});
    }
    return out;
}

// Samples along one side of `size` metres with samples `cell` apart, before any conversion to
// an integer: at least 2; past kMaxTerrainSide only for `check` to report.
inline double samples_along(float size, float cell) {
    double n = std::floor(static_cast<double>(size / cell)) + 1;
    return n >= 2 ? n : 2;  // NaN too
}

// Tests per sample of a terrain's roads and patches.
inline double work_items(const std::vector<std::vector<std::pair<float, float>>>& roads,
                         std::size_t discs) {
    double n = static_cast<double>(discs);
    for (auto& line : roads) n += line.size() > 1 ? static_cast<double>(line.size() - 1) : 1.0;
    return n;
}

}  // namespace slog::terrain_parts
