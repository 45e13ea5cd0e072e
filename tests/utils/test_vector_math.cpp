/*
 * Checks the quaternion-to-matrix conversion and the 4x4 inverse on column-major matrices.
 * Hand-worked cases fix exact values, while seeded random ones are held against orthonormality, a
 * separate double-precision adjugate and the product with the original matrix. The limits of
 * inverse have tests of their own: a determinant of exactly 0 returns the adjugate undivided, and
 * a NaN determinant is still divided by. A singular matrix therefore raises no error, and callers
 * who care must check for it themselves.
 */
#include "qvsdk/utils/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using qvsdk::mat4;
using qvsdk::quat;

mat4 identity()
{
    // The braces zero all sixteen elements, so only the diagonal, at 4 * i + i, remains to be set.
    mat4 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

// Elements are drawn independently, so a result may be close to singular and callers have to
// screen its determinant.
mat4 random_matrix(std::mt19937& rng)
{
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    mat4 m;
    for (float& e : m.m)
        e = value(rng);
    return m;
}

// Element (row, column) of the column-major array.
double at(const mat4& m, int row, int column)
{
    // Returns double so that products and sums in the callers are not rounded to float. Row 1,
    // column 3 reads m[13].
    return m[4 * column + row];
}

// The adjugate in double precision, from the cofactor definition.
void reference_adjugate(const mat4& m, double adjugate[16], double& determinant)
{
    // Determinant of the 3x3 matrix left after striking one row and one column. The indices i and
    // j advance only on kept entries: with row 1 struck, row 2 lands in a[1].
    auto minor3 = [&](int skip_row, int skip_column) {
        double a[3][3];
        for (int r = 0, i = 0; r < 4; ++r) {
            if (r == skip_row)
                continue;
            for (int c = 0, j = 0; c < 4; ++c) {
                if (c == skip_column)
                    continue;
                a[i][j++] = at(m, r, c);
            }
            ++i;
        }
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const double sign = (row + column) % 2 == 0 ? 1.0 : -1.0;
            // The adjugate is the transposed cofactor matrix, hence the swapped arguments: row 0,
            // column 1 is stored at index 4 and strikes row 1 and column 0, with a minus sign.
            adjugate[4 * column + row] = sign * minor3(column, row);
        }
    }
    // Expansion along row 0: its cofactors are the adjugate's column 0.
    determinant = 0.0;
    for (int column = 0; column < 4; ++column)
        determinant += at(m, 0, column) * adjugate[column];
}

// The tolerance is absolute for each element, and 0.0 demands equality.
void expect_matrix_near(const mat4& actual, const double expected[16], double tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

TEST(Vec4, ColourNamesShareTheComponents)
{
    qvsdk::vec4 colour{};
    colour.x = 0.25f;
    colour.w = 0.75f;
    EXPECT_EQ(colour.red, 0.25f);
    EXPECT_EQ(colour.alpha, 0.75f);
}

TEST(ToMat4, UnitQuaternionIsIdentity)
{
    const mat4 m = qvsdk::to_mat4(quat{0.0f, 0.0f, 0.0f, 1.0f});
    const mat4 expected = identity();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << "element " << i;
}

TEST(ToMat4, QuarterTurnAboutZMapsXToY)
{
    // A turn by 90 degrees takes the sine and cosine of half the angle, both sqrt(0.5), as z and
    // w.
    const float h = std::sqrt(0.5f);
    const mat4 m = qvsdk::to_mat4(quat{0.0f, 0.0f, h, h});
    // Column 0 is the image of the x axis.
    EXPECT_NEAR(m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m[1], 1.0f, 1e-6f);
    EXPECT_NEAR(m[2], 0.0f, 1e-6f);
    // Column 1, the image of y, is -x.
    EXPECT_NEAR(m[4], -1.0f, 1e-6f);
    EXPECT_NEAR(m[5], 0.0f, 1e-6f);
    EXPECT_EQ(m[10], 1.0f);
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST(ToMat4, UnnormalisedQuaternionIsNotARotation)
{
    // Length 2: (1, 1, 1, 1).
    const mat4 m = qvsdk::to_mat4(quat{1.0f, 1.0f, 1.0f, 1.0f});
    // Diagonal entries are 1 - 2 * (1 + 1) = -3, the others 2 * (1 + 1) = 4 or 2 * (1 - 1) = 0.
    // Nothing divides by the squared length, so callers must normalise first.
    const float expected[16] = {-3, 4, 0, 0, 0, -3, 4, 0, 4, 0, -3, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << "element " << i;
    // sqrt(9 + 16 + 0) = 5, where a rotation would have 1.
    const float column_length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    EXPECT_NE(column_length, 1.0f);
}

TEST(ToMat4, UnitQuaternionsGiveOrthonormalMatrices)
{
    std::mt19937 rng(7);
    std::normal_distribution<float> value;
    for (int n = 0; n < 100; ++n) {
        // Normally distributed components, once divided by their length, favour no direction among
        // unit quaternions.
        quat q{value(rng), value(rng), value(rng), value(rng)};
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q = {q.x / length, q.y / length, q.z / length, q.w / length};
        const mat4 m = qvsdk::to_mat4(q);
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                // Dot product of columns a and b of the upper 3x3 part. A reflection would pass
                // this too; the quarter-turn test is what fixes the direction.
                const double dot = at(m, 0, a) * at(m, 0, b) + at(m, 1, a) * at(m, 1, b) + at(m, 2, a) * at(m, 2, b);
                EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-5);
            }
        }
    }
}

TEST(Inverse, OfIdentityIsIdentity)
{
    const mat4 m = qvsdk::inverse(identity());
    const mat4 expected = identity();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << "element " << i;
}

TEST(Inverse, OfTranslationNegatesIt)
{
    mat4 t = identity();
    // Column 3 holds the translation. Three distinct sizes and a mixed sign expose swapped
    // elements or a lost negation.
    t[12] = 3.0f;
    t[13] = -5.0f;
    t[14] = 0.5f;
    const mat4 m = qvsdk::inverse(t);
    EXPECT_EQ(m[12], -3.0f);
    EXPECT_EQ(m[13], 5.0f);
    EXPECT_EQ(m[14], -0.5f);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST(Inverse, MatchesCofactorsOverDeterminantAndUndoesTheMatrix)
{
    std::mt19937 rng(11);
    for (int n = 0; n < 200; ++n) {
        const mat4 m = random_matrix(rng);
        double adjugate[16], determinant;
        reference_adjugate(m, adjugate, determinant);
        if (std::fabs(determinant) < 1.0)
            continue;  // ill-conditioned: float and double answers drift apart
        SCOPED_TRACE(n);
        const mat4 inv = qvsdk::inverse(m);

        double expected[16];
        for (int i = 0; i < 16; ++i)
            expected[i] = adjugate[i] / determinant;
        expect_matrix_near(inv, expected, 1e-3);

        // Multiplies the matrix by its inverse without using the adjugate, so a slip in
        // reference_adjugate cannot hide an error here.
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                double sum = 0.0;
                for (int k = 0; k < 4; ++k)
                    sum += at(m, row, k) * at(inv, k, column);
                EXPECT_NEAR(sum, row == column ? 1.0 : 0.0, 1e-4) << row << "," << column;
            }
        }
    }
}

TEST(Inverse, SingularMatrixYieldsItsAdjugateUnscaled)
{
    // Rank 3: the last column repeats the first, so the determinant is exactly 0
    // while the adjugate is not zero.
    mat4 m{};
    const float columns[3][4] = {{1, 2, 3, 4}, {0, 1, 5, 2}, {2, 0, 1, 3}};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            m[4 * c + r] = columns[c][r];
    for (int r = 0; r < 4; ++r)
        m[12 + r] = columns[0][r];

    double adjugate[16], determinant;
    reference_adjugate(m, adjugate, determinant);
    // Small integers make the double arithmetic exact, so the terms cancel to 0 with no rounding
    // left over.
    ASSERT_EQ(determinant, 0.0);
    const mat4 result = qvsdk::inverse(m);
    // Zero tolerance: any scaling of the adjugate would fail.
    expect_matrix_near(result, adjugate, 0.0);
    // Guards the test itself: with an all-zero adjugate, a function returning zeros would pass as
    // well.
    bool any_nonzero = false;
    for (float e : result.m)
        any_nonzero = any_nonzero || e != 0.0f;
    EXPECT_TRUE(any_nonzero);
}

TEST(Inverse, OfZeroMatrixIsZero)
{
    // Determinant and adjugate are both zero here; multiplying by 1 / 0 would give NaN instead.
    const mat4 m = qvsdk::inverse(mat4{});
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], 0.0f) << "element " << i;
}

TEST(Inverse, NaNDeterminantIsScaledNotReturnedAsAdjugate)
{
    mat4 m = identity();
    // Element 0 of the adjugate strikes row 0 and column 0, so by cofactors it stays 1 despite
    // this NaN; finding NaN there shows that the scaling took place.
    m[0] = std::numeric_limits<float>::quiet_NaN();
    const mat4 result = qvsdk::inverse(m);
    // Every element is multiplied by 1 / NaN.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isnan(result[i])) << "element " << i;
}

}  // namespace
