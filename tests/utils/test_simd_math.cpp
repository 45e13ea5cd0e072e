/*
 * Compares the four-lane sincos4, sin4, cos4, exp4 and log4 with the double-precision standard
 * functions, and pins down their special cases. Inputs are built as vec4, pass through load() into
 * a register, and come back through store() to be checked lane by lane. sweep() feeds the range
 * tests, which keep the worst error and check it once at the end. Other tests compare raw bits
 * where results must be identical rather than merely close.
 */
#include "qvsdk/utils/simd_math.h"
#include "qvsdk/utils/vector_math.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using qvsdk::vec4;

__m128 load(const vec4& v)
{
    // The aligned load reads four floats starting at x, so it relies on vec4 being 16-byte aligned
    // with x, y, z and w side by side. store() relies on the same layout.
    return _mm_load_ps(&v.x);
}

vec4 store(__m128 r)
{
    vec4 v;
    _mm_store_ps(&v.x, r);
    return v;
}

float lane(const vec4& v, int i)
{
    const float lanes[4] = {v.x, v.y, v.z, v.w};
    return lanes[i];
}

// Comparing bits is stricter than ==: it tells -0.0f (0x80000000) from 0.0f, and it lets a NaN
// match an identical NaN.
std::uint32_t bits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Visits n evenly spaced values of [low, high], four lanes at a time, each lane
// holding a different value.
template <typename Check>
void sweep(double low, double high, int n, Check check)
{
    // n should be a multiple of 4, or the last group would run past high. Dividing by n - 1 makes
    // the first value low and the last one high.
    for (int i = 0; i < n; i += 4) {
        vec4 in;
        float* lanes[4] = {&in.x, &in.y, &in.z, &in.w};
        for (int k = 0; k < 4; ++k)
            *lanes[k] = static_cast<float>(low + (high - low) * (i + k) / (n - 1));
        check(in);
    }
}

// Measured worst absolute error of sine and cosine is 7.7e-8 up to |x| = 8192
// (against double-precision results for the same float input).
constexpr double trig_tolerance = 1.5e-7;

TEST(SinCos4, MatchesStdOverWideRange)
{
    double worst_sin = 0.0, worst_cos = 0.0;
    sweep(-8192.0, 8192.0, 400000, [&](const vec4& in) {
        __m128 s, c;
        qvsdk::sincos4(load(in), s, c);
        const vec4 sines = store(s), cosines = store(c);
        for (int k = 0; k < 4; ++k) {
            // Widening the float loses nothing, so the reference is taken at exactly the input the
            // lane received and rounding of the input isn't counted as error.
            const double x = lane(in, k);
            worst_sin = std::fmax(worst_sin, std::fabs(lane(sines, k) - std::sin(x)));
            worst_cos = std::fmax(worst_cos, std::fabs(lane(cosines, k) - std::cos(x)));
        }
    });
    EXPECT_LE(worst_sin, trig_tolerance);
    EXPECT_LE(worst_cos, trig_tolerance);
}

TEST(SinCos4, SinAndCosAreTheHalvesOfSinCos)
{
    const vec4 in{-3.0f, -0.5f, 1.25f, 700.0f};
    __m128 s, c;
    qvsdk::sincos4(load(in), s, c);
    const vec4 sines = store(s), cosines = store(c);
    const vec4 sin_only = store(qvsdk::sin4(load(in))), cos_only = store(qvsdk::cos4(load(in)));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(bits(lane(sin_only, k)), bits(lane(sines, k)));
        EXPECT_EQ(bits(lane(cos_only, k)), bits(lane(cosines, k)));
    }
}

TEST(SinCos4, SpecialAngles)
{
    // The float nearest pi is about 8.7e-8 too large, so its true sine is about -8.7e-8 rather
    // than 0. The checks near a zero crossing therefore use the tolerance, while those at the
    // peaks demand exactly 1 or -1.
    const float pi = 3.14159265358979f;
    const vec4 in{0.0f, -pi / 2, pi, -0.0f};
    __m128 s, c;
    qvsdk::sincos4(load(in), s, c);
    const vec4 sines = store(s), cosines = store(c);
    EXPECT_EQ(sines.x, 0.0f);
    EXPECT_EQ(cosines.x, 1.0f);
    EXPECT_EQ(sines.y, -1.0f);
    EXPECT_NEAR(cosines.y, 0.0f, trig_tolerance);
    EXPECT_NEAR(sines.z, 0.0f, trig_tolerance);
    EXPECT_EQ(cosines.z, -1.0f);
    // The sign of a zero angle carries into its sine.
    EXPECT_TRUE(std::signbit(sines.w));
    EXPECT_EQ(cosines.w, 1.0f);
}

TEST(SinCos4, LanesAreIndependent)
{
    const vec4 in{0.1f, 1.0f, -2.0f, 3.0f};
    __m128 s, c;
    qvsdk::sincos4(load(in), s, c);
    const vec4 sines = store(s), cosines = store(c);
    for (int k = 0; k < 4; ++k) {
        // The same angle in all four lanes must give the very bits it gave among different
        // neighbours, so a lane's result can't depend on what the others hold.
        const vec4 alone = store(qvsdk::sin4(_mm_set1_ps(lane(in, k))));
        EXPECT_EQ(bits(lane(alone, 0)), bits(lane(sines, k))) << "lane " << k;
        EXPECT_NEAR(lane(sines, k), std::sin(lane(in, k)), trig_tolerance);
        EXPECT_NEAR(lane(cosines, k), std::cos(lane(in, k)), trig_tolerance);
    }
}

// Past the reach of the float reduction (and of the integer octant, about
// 1.7e9) the results still match the exact ones, and stay finite.
TEST(SinCos4, LargeAnglesStayExact)
{
    // Starts just past the range swept above and crosses the 32-bit integer limit of about 2.1e9
    // between 1.7e9 and 3.0e9.
    const float angles[] = {8192.5f, -1.0e5f, 1.0e7f, 1.7e9f, 3.0e9f, -3.0e9f, 1.0e20f, FLT_MAX};
    for (float a : angles) {
        // Beside a small angle, which keeps its own result.
        const vec4 in{a, 0.5f, a, -a};
        __m128 s, c;
        qvsdk::sincos4(load(in), s, c);
        const vec4 sines = store(s), cosines = store(c);
        // Lane 1 holds the small angle and is checked separately below.
        for (int k : {0, 2, 3}) {
            const double x = lane(in, k);
            ASSERT_TRUE(std::isfinite(lane(sines, k)) && std::isfinite(lane(cosines, k))) << x;
            EXPECT_NEAR(lane(sines, k), std::sin(x), trig_tolerance) << x;
            EXPECT_NEAR(lane(cosines, k), std::cos(x), trig_tolerance) << x;
        }
        EXPECT_NEAR(sines.y, std::sin(0.5), trig_tolerance);
        EXPECT_NEAR(cosines.y, std::cos(0.5), trig_tolerance);
    }
}

TEST(SinCos4, NonFiniteAnglesGiveNaN)
{
    const float inf = std::numeric_limits<float>::infinity();
    const vec4 in{inf, -inf, std::numeric_limits<float>::quiet_NaN(), 1.0f};
    __m128 s, c;
    qvsdk::sincos4(load(in), s, c);
    const vec4 sines = store(s), cosines = store(c);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(std::isnan(lane(sines, k))) << k;
        EXPECT_TRUE(std::isnan(lane(cosines, k))) << k;
    }
    EXPECT_NEAR(sines.w, std::sin(1.0), trig_tolerance);
}

// Measured worst relative error 8e-8 (0.7 float epsilon).
constexpr double exp_log_relative_tolerance = 2.0 * FLT_EPSILON;

TEST(Exp4, MatchesStdOverClampedRange)
{
    double worst = 0.0;
    // Stays inside the clamp limits. exp(-87) is about 1.6e-38, still above the smallest normal
    // float of about 1.2e-38, so a relative error remains meaningful at the low end.
    sweep(-87.0, 88.3, 400000, [&](const vec4& in) {
        const vec4 out = store(qvsdk::exp4(load(in)));
        for (int k = 0; k < 4; ++k) {
            const double expected = std::exp(static_cast<double>(lane(in, k)));
            worst = std::fmax(worst, std::fabs(lane(out, k) - expected) / expected);
        }
    });
    EXPECT_LE(worst, exp_log_relative_tolerance);
}

TEST(Exp4, ClampsOutOfRangeInput)
{
    const float limit = 88.3762626647949f;
    const vec4 out = store(qvsdk::exp4(load(vec4{100.0f, limit, -100.0f, 0.0f})));
    // 100 is clamped to the same limit that lane y passes in, so both give the same finite value,
    // about 2.4e38.
    EXPECT_EQ(out.x, out.y);
    EXPECT_TRUE(std::isfinite(out.x));
    EXPECT_NEAR(out.x / std::exp(static_cast<double>(limit)), 1.0, exp_log_relative_tolerance);
    // The low clamp lands below the normal range and flushes to zero.
    EXPECT_EQ(out.z, 0.0f);
    EXPECT_EQ(out.w, 1.0f);
}

// Clamping can lose a NaN: _mm_min_ps and _mm_max_ps return their second operand when either one
// is NaN, so operand order decides whether it survives.
TEST(Exp4, NaNLaneStaysNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const vec4 out = store(qvsdk::exp4(load(vec4{nan, 1.0f, nan, -1.0f})));
    EXPECT_TRUE(std::isnan(out.x));
    EXPECT_NEAR(out.y, std::exp(1.0), 1e-6);
    EXPECT_TRUE(std::isnan(out.z));
    EXPECT_NEAR(out.w, std::exp(-1.0), 1e-7);
}

TEST(Log4, MatchesStdOverNormalFloats)
{
    double worst = 0.0;
    // Logarithmically spaced from 1e-37 to 1e38.
    sweep(-85.0, 87.5, 400000, [&](const vec4& in) {
        vec4 x;
        x.x = std::exp(in.x), x.y = std::exp(in.y), x.z = std::exp(in.z), x.w = std::exp(in.w);
        const vec4 out = store(qvsdk::log4(load(x)));
        for (int k = 0; k < 4; ++k) {
            const double expected = std::log(static_cast<double>(lane(x, k)));
            // The error is relative where the logarithm exceeds 1 in size and absolute below that,
            // because the logarithm passes through 0 at x = 1. With an expected 0.01, an error of
            // 1e-7 counts as 1e-7, not 1e-5.
            worst = std::fmax(worst, std::fabs(lane(out, k) - expected) / std::fmax(1.0, std::fabs(expected)));
        }
    });
    EXPECT_LE(worst, exp_log_relative_tolerance);
}

TEST(Log4, NearOneIsAccurate)
{
    double worst = 0.0;
    // Around 1 the logarithm is close to 0, so this range gets a tighter, purely absolute bound.
    sweep(0.5, 2.0, 100000, [&](const vec4& in) {
        const vec4 out = store(qvsdk::log4(load(in)));
        for (int k = 0; k < 4; ++k)
            worst = std::fmax(worst, std::fabs(lane(out, k) - std::log(static_cast<double>(lane(in, k)))));
    });
    EXPECT_LE(worst, 1e-7);
    EXPECT_EQ(store(qvsdk::log4(_mm_set1_ps(1.0f))).x, 0.0f);
}

// Zero of either sign is invalid here too, unlike std::log, which gives minus infinity for it. All
// bits set is a NaN pattern, and a NaN never equals itself, hence the comparison of bits.
TEST(Log4, InvalidInputGivesAllBitsSet)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const vec4 out = store(qvsdk::log4(load(vec4{0.0f, -1.0f, -0.0f, nan})));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(bits(lane(out, k)), 0xffffffffu) << "lane " << k;
}

TEST(Log4, ValidLanesBesideInvalidOnesAreUnaffected)
{
    const vec4 out = store(qvsdk::log4(load(vec4{-5.0f, 2.0f, 0.0f, 10.0f})));
    EXPECT_TRUE(std::isnan(out.x));
    EXPECT_NEAR(out.y, std::log(2.0), 1e-7);
    EXPECT_TRUE(std::isnan(out.z));
    // Looser than for log(2), since neighbouring floats near 2.3 are already about 2.4e-7 apart.
    EXPECT_NEAR(out.w, std::log(10.0), 3e-7);
}

TEST(Log4, SubnormalInputCountsAsSmallestNormal)
{
    const float smallest_normal = std::numeric_limits<float>::min();
    // An eighth of the smallest normal, 2^-129, is positive but subnormal. It gives the logarithm
    // of 2^-126, about -87.34, instead of its own, about -89.42.
    const vec4 out = store(qvsdk::log4(_mm_set1_ps(smallest_normal / 8.0f)));
    EXPECT_EQ(out.x, store(qvsdk::log4(_mm_set1_ps(smallest_normal))).x);
}

}  // namespace
