#pragma once
// Small vector maths for transforms: Y up, +Z forward, rotations as unit quaternions.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace slog {

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3 a, Vec3 b) = default;
    Vec3& operator+=(Vec3 b) { return *this = *this + b; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
};

inline float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float distance(Vec3 a, Vec3 b) {
    return (a - b).length();
}

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    friend bool operator==(Quat a, Quat b) = default;

    friend Quat operator*(Quat a, Quat b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    Vec3 rotate(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }
    // Euler angles in degrees, applied Z, then X, then Y (the usual editor order).
    static Quat euler(float pitch_deg, float yaw_deg, float roll_deg) {
        constexpr float k = 3.14159265358979f / 360.0f;
        Quat qx{std::sin(pitch_deg * k), 0, 0, std::cos(pitch_deg * k)};
        Quat qy{0, std::sin(yaw_deg * k), 0, std::cos(yaw_deg * k)};
        Quat qz{0, 0, std::sin(roll_deg * k), std::cos(roll_deg * k)};
        return qy * qx * qz;
    }
    static Quat yaw(float radians) {
        return {0, std::sin(radians * 0.5f), 0, std::cos(radians * 0.5f)};
    }
};

// Hermite step from 0 at e0 to 1 at e1.
inline float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A well-mixed integer hash: stable variation (terrain noise, per-vertex shading) without a
// random state.
inline uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
// The hash as a number in [0, 1).
inline float hash01(uint32_t x) {
    return (hash32(x) & 0xFFFFFF) / float(0x1000000);
}

}  // namespace slog
