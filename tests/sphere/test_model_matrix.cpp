#include <gtest/gtest.h>

#include <cmath>

#include "src/sphere/model_matrix.h"

namespace {

struct point {
    float x, y, z;
};

// Column vectors: out = M (x, y, z, 1).
point transform(const qvsdk::mat4& m, point p)
{
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

const float half = std::sqrt(0.5f);

struct model_case {
    const char* name;
    qvsdk::vec4 position;
    qvsdk::quat rotation;
    float radius;
    point in;
    point expected;
};

const model_case cases[] = {
    {"identity", {{{0, 0, 0, 0}}}, {0, 0, 0, 1}, 1, {0.3f, -0.4f, 0.5f}, {0.3f, -0.4f, 0.5f}},
    {"radius scales every axis", {{{0, 0, 0, 0}}}, {0, 0, 0, 1}, 2.5f, {1, -2, 3}, {2.5f, -5, 7.5f}},
    {"position moves, its w is ignored", {{{10, 20, 30, 7}}}, {0, 0, 0, 1}, 1, {1, 0, 0}, {11, 20, 30}},
    // Scale first, then rotate (90 degrees about z), then translate.
    {"scale, rotate, translate", {{{1, 2, 3, 0}}}, {0, 0, half, half}, 2, {1, 0, 0}, {1, 4, 3}},
    {"rotation about x", {{{0, 0, 0, 0}}}, {half, 0, 0, half}, 1, {0, 1, 0}, {0, 0, 1}},
    {"half turn about y", {{{-5, 0, 0, 0}}}, {0, 1, 0, 0}, 3, {1, 0, 1}, {-8, 0, -3}},
    {"radius 0 collapses onto the centre", {{{4, 5, 6, 0}}}, {0, 0, half, half}, 0, {1, 1, 1}, {4, 5, 6}},
    // Not normalised: to_mat4 of a quaternion of length 2 also scales.
    {"quaternion used as given", {{{0, 0, 0, 0}}}, {0, 0, 2, 0}, 1, {1, 0, 0}, {-7, 0, 0}},
};

TEST(ModelMatrix, PlacesPointsOfTheUnitSphere)
{
    for (const model_case& c : cases) {
        SCOPED_TRACE(c.name);
        const qvsdk::mat4 m = MakeModelMatrix(c.position, c.rotation, c.radius);
        const point out = transform(m, c.in);
        EXPECT_NEAR(out.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(out.z, c.expected.z, 1e-5f);
        // An affine matrix: the bottom row stays exactly 0 0 0 1, whatever the radius.
        EXPECT_EQ(m[3], 0.0f);
        EXPECT_EQ(m[7], 0.0f);
        EXPECT_EQ(m[11], 0.0f);
        EXPECT_EQ(m[15], 1.0f);
    }
}

}  // namespace
