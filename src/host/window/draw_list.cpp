/*
 * Supplies the math for drawing: rotations, the matrices that carry a point from model space to
 * the screen, and the pixel rectangles of anchored interface elements. Matrices act on column
 * vectors and keep their translation in elements 12 to 14, so a product applies its right-hand
 * factor first. A model matrix is thus followed by the view and then the projection. Apart from
 * the terrain serial counter, nothing here keeps state between calls.
 */
#include "host/window/draw_list.h"

#include <algorithm>
#include <atomic>

namespace slog::gfx {

uint64_t TerrainSerial::next() {
    static std::atomic<uint64_t> counter{0};
    // The first serial is 1, which leaves 0 free. Relaxed order is enough because only uniqueness
    // across threads matters.
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

Quat look_rotation(Vec3 forward, Vec3 up) {
    Vec3 f = normalize(forward);
    // A zero direction has no rotation, so the default quaternion is returned.
    if (length(f) == 0) return {};
    Vec3 r = cross(up, f);
    if (length(r) < 1e-6f) r = cross(Vec3{0, 0, 1}, f);  // looking straight up or down
    r = normalize(r);
    Vec3 u = cross(f, r);
    // Columns r, u, f form the rotation matrix; convert it to a quaternion.
    float m00 = r.x, m11 = u.y, m22 = f.z;
    // Each branch divides by four times the component it picks as large, which keeps the divisor
    // away from zero. Facing +Z with +Y up gives trace 3, s = 4 and (0, 0, 0, 1); facing -Z gives
    // trace -1, takes the m11 branch and yields (0, 1, 0, 0).
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
    }
    return q;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, c);
            r.at(row, c) = s;
        }
    }
    return r;
}

Vec4 operator*(const Mat4& a, Vec4 v) {
    float in[4] = {v.x, v.y, v.z, v.w};
    float out[4];
    for (int row = 0; row < 4; ++row) {
        out[row] = a.at(row, 0) * in[0] + a.at(row, 1) * in[1] + a.at(row, 2) * in[2] +
                   a.at(row, 3) * in[3];
    }
    return {out[0], out[1], out[2], out[3]};
}

Mat4 trs(Vec3 t, Quat r, Vec3 s) {
    // Each axis is scaled, then rotated, and becomes a column, so a point is scaled first, rotated
    // next and moved last.
    Vec3 cx = rotate(r, {s.x, 0, 0}), cy = rotate(r, {0, s.y, 0}), cz = rotate(r, {0, 0, s.z});
    Mat4 m;
    m.m[0] = cx.x, m.m[1] = cx.y, m.m[2] = cx.z, m.m[3] = 0;
    m.m[4] = cy.x, m.m[5] = cy.y, m.m[6] = cy.z, m.m[7] = 0;
    m.m[8] = cz.x, m.m[9] = cz.y, m.m[10] = cz.z, m.m[11] = 0;
    m.m[12] = t.x, m.m[13] = t.y, m.m[14] = t.z, m.m[15] = 1;
    return m;
}

Mat4 perspective(float fov_y_deg, float aspect, float near, float far) {
    // Dividing by 360 rather than 180 takes half the angle: 90 degrees gives tan 45 and f = 1.
    float f = 1.0f / std::tan(fov_y_deg * 3.14159265f / 360.0f);
    Mat4 m;
    m.m[0] = f / std::max(aspect, 1e-6f);
    m.m[5] = f;
    // After the divide by w, depth runs from -1 at `near` to 1 at `far`. With near 1 and far 3 the
    // terms are 2 and -3, so z = 1 gives -1 / 1 and z = 3 gives 3 / 3.
    m.m[10] = (far + near) / (far - near);
    m.m[11] = 1;  // clip w = view z: the camera looks down +Z
    m.m[14] = -2 * far * near / (far - near);
    m.m[15] = 0;
    return m;
}

// The inverse of the camera's placement: its axes go in as rows, which undoes the rotation only if
// `q` has unit length. An unrotated camera at z = -5 sees the origin at z = 5.
Mat4 view_from(Vec3 p, Quat q) {
    Vec3 rx = rotate(q, {1, 0, 0}), ry = rotate(q, {0, 1, 0}), rz = rotate(q, {0, 0, 1});
    Mat4 m;
    const Vec3 rows[3] = {rx, ry, rz};
    for (int r = 0; r < 3; ++r) {
        m.at(r, 0) = rows[r].x;
        m.at(r, 1) = rows[r].y;
        m.at(r, 2) = rows[r].z;
        m.at(r, 3) = -dot(rows[r], p);
    }
    return m;
}

Mat4 ortho_pixels(float width, float height) {
    Mat4 m;
    // Pixel (0, 0), the top left, maps to (-1, 1) and (width, height) to (1, -1); the negative y
    // scale makes y grow downward.
    m.m[0] = 2.0f / width;
    m.m[5] = -2.0f / height;
    m.m[10] = 1;
    m.m[12] = -1;
    m.m[13] = 1;
    return m;
}

namespace {

// One axis of an anchor: returns the start and size of the span in the parent.
void resolve_axis(float amin, float amax, float near_off, float far_off, float p0, float psize,
                  float scale, float* start, float* size) {
    float a0 = p0 + amin * psize, a1 = p0 + amax * psize;
    // Separate anchors stretch the span, with both offsets as insets: 0 to 1 over 800 pixels with
    // insets 10 and 20 at scale 2 starts at 20 and is 740 wide. Equal anchors make `far_off` the
    // size and `near_off` the shift of the centre: at 0.5 with size 100 and no shift, scale 1, the
    // span starts at 350.
    if (amax > amin) {
        *start = a0 + near_off * scale;
        *size = std::max(0.0f, (a1 - far_off * scale) - *start);
    } else {
        *size = std::max(0.0f, far_off * scale);
        *start = a0 + near_off * scale - *size * 0.5f;
    }
}

}  // namespace

PixelRect resolve(const UiAnchor& a, const PixelRect& parent, float scale) {
    PixelRect r;
    resolve_axis(a.min_x, a.max_x, a.left, a.right, parent.x, parent.w, scale, &r.x, &r.w);
    resolve_axis(a.min_y, a.max_y, a.top, a.bottom, parent.y, parent.h, scale, &r.y, &r.h);
    return r;
}

float ui_scale(int window_w, int window_h, float ref_w, float ref_h) {
    if (window_w <= 0 || window_h <= 0 || ref_w <= 0 || ref_h <= 0) return 1.0f;
    // The smaller ratio lets the whole reference area fit both ways: 1920 by 1080 against 1280 by
    // 960 gives 1.125, not 1.5.
    return std::min(window_w / ref_w, window_h / ref_h);
}

}  // namespace slog::gfx
