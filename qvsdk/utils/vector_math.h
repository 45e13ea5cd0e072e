#pragma once

#include <cstdint>

// Plain value types shared by the toolkit, the renderer and the plug-in. They
// stay trivially copyable so they can be memcpy'd into GPU buffers and host
// records.

namespace qvsdk {

template <typename T>
struct _vec2 {
    T x;
    T y;
};

// A rectangle: origin and extent.
struct ivec4 {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
};

// Aligned so that a load fills one four-wide register. The two spellings share
// their layout, so either may be read whatever was written.
struct alignas(16) vec4 {
    union {
        struct {
            float x, y, z, w;
        };
        struct {
            float red, green, blue, alpha;
        };
    };
};

// Column-major: element 4 * column + row; the translation sits in 12, 13, 14.
// Handed to OpenGL as stored, without transposing.
struct alignas(16) mat4 {
    float m[16];

    float& operator[](int index) { return m[index]; }
    const float& operator[](int index) const { return m[index]; }
};

// w is the scalar part.
struct quat {
    float x;
    float y;
    float z;
    float w;
};

static_assert(sizeof(vec4) == 16 && alignof(vec4) == 16);
static_assert(sizeof(mat4) == 64 && alignof(mat4) == 16);
static_assert(sizeof(quat) == 16 && sizeof(ivec4) == 16);

// The quaternion is used as given: one that is not of unit length yields a
// matrix that also scales and shears.
inline mat4 to_mat4(const quat& q)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;

    mat4 r;
    r.m[0] = 1.0f - 2.0f * (yy + zz);
    r.m[1] = 2.0f * (xy + wz);
    r.m[2] = 2.0f * (xz - wy);
    r.m[3] = 0.0f;

    r.m[4] = 2.0f * (xy - wz);
    r.m[5] = 1.0f - 2.0f * (xx + zz);
    r.m[6] = 2.0f * (yz + wx);
    r.m[7] = 0.0f;

    r.m[8] = 2.0f * (xz + wy);
    r.m[9] = 2.0f * (yz - wx);
    r.m[10] = 1.0f - 2.0f * (xx + yy);
    r.m[11] = 0.0f;

    r.m[12] = 0.0f;
    r.m[13] = 0.0f;
    r.m[14] = 0.0f;
    r.m[15] = 1.0f;
    return r;
}

// A singular matrix (determinant exactly zero) yields its adjugate unscaled;
// callers never see a failure.
inline mat4 inverse(const mat4& matrix)
{
    const float* m = matrix.m;

    // 2x2 determinants of the two upper rows (s) and the two lower rows (c),
    // taken over every pair of columns; each 3x3 minor is a sum of three of them.
    const float s0 = m[0] * m[5] - m[4] * m[1];
    const float s1 = m[0] * m[9] - m[8] * m[1];
    const float s2 = m[0] * m[13] - m[12] * m[1];
    const float s3 = m[4] * m[9] - m[8] * m[5];
    const float s4 = m[4] * m[13] - m[12] * m[5];
    const float s5 = m[8] * m[13] - m[12] * m[9];

    const float c0 = m[2] * m[7] - m[6] * m[3];
    const float c1 = m[2] * m[11] - m[10] * m[3];
    const float c2 = m[2] * m[15] - m[14] * m[3];
    const float c3 = m[6] * m[11] - m[10] * m[7];
    const float c4 = m[6] * m[15] - m[14] * m[7];
    const float c5 = m[10] * m[15] - m[14] * m[11];

    mat4 a;
    a.m[0] = m[5] * c5 - m[9] * c4 + m[13] * c3;
    a.m[1] = -m[1] * c5 + m[9] * c2 - m[13] * c1;
    a.m[2] = m[1] * c4 - m[5] * c2 + m[13] * c0;
    a.m[3] = -m[1] * c3 + m[5] * c1 - m[9] * c0;

    a.m[4] = -m[4] * c5 + m[8] * c4 - m[12] * c3;
    a.m[5] = m[0] * c5 - m[8] * c2 + m[12] * c1;
    a.m[6] = -m[0] * c4 + m[4] * c2 - m[12] * c0;
    a.m[7] = m[0] * c3 - m[4] * c1 + m[8] * c0;

    a.m[8] = m[7] * s5 - m[11] * s4 + m[15] * s3;
    a.m[9] = -m[3] * s5 + m[11] * s2 - m[15] * s1;
    a.m[10] = m[3] * s4 - m[7] * s2 + m[15] * s0;
    a.m[11] = -m[3] * s3 + m[7] * s1 - m[11] * s0;

    a.m[12] = -m[6] * s5 + m[10] * s4 - m[14] * s3;
    a.m[13] = m[2] * s5 - m[10] * s2 + m[14] * s1;
    a.m[14] = -m[2] * s4 + m[6] * s2 - m[14] * s0;
    a.m[15] = m[2] * s3 - m[6] * s1 + m[10] * s0;

    const float d = a.m[0] * m[0] + a.m[4] * m[1] + a.m[8] * m[2] + a.m[12] * m[3];
    if (d == 0.0f)
        return a;

    const float r = 1.0f / d;
    for (float& e : a.m)
        e *= r;
    return a;
}

}  // namespace qvsdk
