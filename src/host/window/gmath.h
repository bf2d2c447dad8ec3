#pragma once
#include <algorithm>
#include <cstdint>
// Small maths for the window layer. World space is left-handed: X right, Y up, +Z forward.
// Rotations are unit quaternions (x, y, z, w); a positive turn about +Y swings +Z toward +X.
#include <cmath>

namespace slog::gfx {

inline constexpr float kPi = 3.14159265358979f;

// A 0..1 channel as a byte, rounded.
inline uint8_t to_byte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

// Linear colour, each channel 0..1.
struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
};

inline float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) {
    return std::sqrt(dot(a, a));
}
inline Vec3 normalize(Vec3 a) {
    float l = length(a);
    return l > 0 ? a * (1.0f / l) : Vec3{0, 0, 0};
}

inline Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Vec3 rotate(Quat q, Vec3 v) {
    Vec3 u{q.x, q.y, q.z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}
inline Quat axis_angle(Vec3 axis, float radians) {
    Vec3 a = normalize(axis) * std::sin(radians * 0.5f);
    return {a.x, a.y, a.z, std::cos(radians * 0.5f)};
}
// Rotation whose +Z looks along `forward` with +Y as close to `up` as possible.
Quat look_rotation(Vec3 forward, Vec3 up = {0, 1, 0});

// Column-major 4x4, as GL expects: m[col * 4 + row].
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
};

Mat4 operator*(const Mat4& a, const Mat4& b);
// Position, rotation and per-axis scale in one matrix (scale first, then rotate, then move).
Mat4 trs(Vec3 t, Quat r, Vec3 s);
// Left-handed perspective: view-space +Z in [near, far] maps to clip depth -1..1.
Mat4 perspective(float fov_y_deg, float aspect, float near, float far);
// World to view for a camera at `position` with `rotation` (its +Z is the view direction).
Mat4 view_from(Vec3 position, Quat rotation);
// Pixel space, origin top-left, y down, to clip space.
Mat4 ortho_pixels(float width, float height);

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};
Vec4 operator*(const Mat4& a, Vec4 v);

}  // namespace slog::gfx
