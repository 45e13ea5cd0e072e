#include "simd_math.h"

#include <cmath>
#include <cstdint>

namespace qvsdk {
namespace {

// Constants live in memory as four equal lanes and are loaded where used.
struct alignas(16) float_lanes {
    float v[4];
};
struct alignas(16) int_lanes {
    std::int32_t v[4];
};

constexpr float_lanes splat(float f) { return {{f, f, f, f}}; }
constexpr int_lanes splat_int(std::int32_t i) { return {{i, i, i, i}}; }

inline __m128 load(const float_lanes& c) { return _mm_load_ps(c.v); }
inline __m128i load(const int_lanes& c) { return _mm_load_si128(reinterpret_cast<const __m128i*>(c.v)); }
inline __m128 load_bits(const int_lanes& c) { return _mm_castsi128_ps(load(c)); }

constexpr float_lanes k_one = splat(1.0f);
constexpr float_lanes k_half = splat(0.5f);
constexpr float_lanes k_four_over_pi = splat(1.27323954473516f);

constexpr int_lanes k_sign_mask = splat_int(std::int32_t(0x80000000u));
constexpr int_lanes k_mantissa_mask = splat_int(0x007fffff);
constexpr int_lanes k_exponent_mask = splat_int(0x7f800000);
constexpr int_lanes k_int_1 = splat_int(1);
constexpr int_lanes k_int_2 = splat_int(2);
constexpr int_lanes k_int_4 = splat_int(4);
constexpr int_lanes k_int_127 = splat_int(127);

// pi/4 split in three so the reduction keeps its precision for large angles.
constexpr float_lanes k_dp1 = splat(0.78515625f);
constexpr float_lanes k_dp2 = splat(2.4187564849853515625e-4f);
constexpr float_lanes k_dp3 = splat(3.77489497744594108e-8f);
// Beyond this the three-part reduction loses its precision, and from about
// 1.7e9 the octant no longer fits the integer conversion.
constexpr float_lanes k_reduction_limit = splat(8192.0f);

constexpr float_lanes k_cos_p0 = splat(2.443315711809948e-5f);
constexpr float_lanes k_cos_p1 = splat(-1.388731625493765e-3f);
constexpr float_lanes k_cos_p2 = splat(4.166664568298827e-2f);
constexpr float_lanes k_sin_p0 = splat(-1.9515295891e-4f);
constexpr float_lanes k_sin_p1 = splat(8.3321608736e-3f);
constexpr float_lanes k_sin_p2 = splat(-1.6666654611e-1f);

constexpr float_lanes k_min_normal = splat(1.17549435e-38f);
constexpr float_lanes k_sqrt_half = splat(0.707106781186547524f);
constexpr float_lanes k_log_p[] = {
    splat(7.0376836292e-2f),  splat(-1.1514610310e-1f), splat(1.1676998740e-1f),
    splat(-1.2420140846e-1f), splat(1.4249322787e-1f),  splat(-1.6668057665e-1f),
    splat(2.0000714765e-1f),  splat(-2.4999993993e-1f), splat(3.3333331174e-1f),
};
// ln 2 split in two: the large part is exact in few bits.
constexpr float_lanes k_ln2_hi = splat(0.693359375f);
constexpr float_lanes k_ln2_lo = splat(-2.12194440e-4f);

constexpr float_lanes k_exp_hi = splat(88.3762626647949f);
constexpr float_lanes k_exp_lo = splat(-88.3762626647949f);
constexpr float_lanes k_log2e = splat(1.44269504088896341f);
constexpr float_lanes k_exp_p[] = {
    splat(1.9875691500e-4f), splat(1.3981999507e-3f), splat(8.3334519073e-3f),
    splat(4.1665795894e-2f), splat(1.6666665459e-1f), splat(5.0000001201e-1f),
};

template <std::size_t N>
inline __m128 polynomial(const float_lanes (&coefficients)[N], __m128 x)
{
    __m128 y = load(coefficients[0]);
    for (std::size_t i = 1; i < N; ++i)
        y = _mm_add_ps(_mm_mul_ps(y, x), load(coefficients[i]));
    return y;
}

// Lanes of `mask` that are all ones take `a`, the others `b`.
inline __m128 select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Lanes past the reduction limit are rare (no caller passes such angles on
// purpose); they are reduced exactly in double precision, one by one.
void sincos_large_lanes(__m128 angles, int lanes, __m128& sines, __m128& cosines)
{
    alignas(16) float in[4], s[4], c[4];
    _mm_store_ps(in, angles);
    _mm_store_ps(s, sines);
    _mm_store_ps(c, cosines);
    for (int k = 0; k < 4; ++k) {
        if (lanes & (1 << k)) {
            s[k] = static_cast<float>(std::sin(static_cast<double>(in[k])));
            c[k] = static_cast<float>(std::cos(static_cast<double>(in[k])));
        }
    }
    sines = _mm_load_ps(s);
    cosines = _mm_load_ps(c);
}

}  // namespace

void sincos4(__m128 angles, __m128& sines, __m128& cosines)
{
    const __m128 sign_mask = load_bits(k_sign_mask);
    __m128 sine_sign = _mm_and_ps(angles, sign_mask);
    __m128 x = _mm_andnot_ps(sign_mask, angles);

    // Octant j, rounded up to even, so that x - j * pi/4 lies in [-pi/4, pi/4].
    __m128i j = _mm_cvttps_epi32(_mm_mul_ps(x, load(k_four_over_pi)));
    j = _mm_andnot_si128(load(k_int_1), _mm_add_epi32(j, load(k_int_1)));
    const __m128 y = _mm_cvtepi32_ps(j);

    const __m128i int_2 = load(k_int_2);
    const __m128i int_4 = load(k_int_4);
    const __m128 use_sine_poly = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(j, int_2), _mm_setzero_si128()));
    sine_sign = _mm_xor_ps(sine_sign, _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(j, int_4), 29)));
    const __m128 cosine_sign =
        _mm_castsi128_ps(_mm_slli_epi32(_mm_andnot_si128(_mm_sub_epi32(j, int_2), int_4), 29));

    x = _mm_sub_ps(x, _mm_mul_ps(y, load(k_dp1)));
    x = _mm_sub_ps(x, _mm_mul_ps(y, load(k_dp2)));
    x = _mm_sub_ps(x, _mm_mul_ps(y, load(k_dp3)));
    const __m128 z = _mm_mul_ps(x, x);

    __m128 c = load(k_cos_p0);
    c = _mm_add_ps(_mm_mul_ps(c, z), load(k_cos_p1));
    c = _mm_add_ps(_mm_mul_ps(c, z), load(k_cos_p2));
    c = _mm_mul_ps(_mm_mul_ps(c, z), z);
    c = _mm_sub_ps(c, _mm_mul_ps(z, load(k_half)));
    c = _mm_add_ps(c, load(k_one));

    __m128 s = load(k_sin_p0);
    s = _mm_add_ps(_mm_mul_ps(s, z), load(k_sin_p1));
    s = _mm_add_ps(_mm_mul_ps(s, z), load(k_sin_p2));
    s = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(s, z), x), x);

    sines = _mm_xor_ps(select(use_sine_poly, s, c), sine_sign);
    cosines = _mm_xor_ps(select(use_sine_poly, c, s), cosine_sign);

    const int large = _mm_movemask_ps(_mm_cmpgt_ps(_mm_andnot_ps(sign_mask, angles), load(k_reduction_limit)));
    if (large != 0)
        sincos_large_lanes(angles, large, sines, cosines);
}

__m128 sin4(__m128 angles)
{
    __m128 s, c;
    sincos4(angles, s, c);
    return s;
}

__m128 cos4(__m128 angles)
{
    __m128 s, c;
    sincos4(angles, s, c);
    return c;
}

__m128 exp4(__m128 x)
{
    const __m128 one = load(k_one);
    // Operand order lets a NaN lane through the clamps (the second operand wins).
    x = _mm_min_ps(load(k_exp_hi), x);
    x = _mm_max_ps(load(k_exp_lo), x);

    // n = floor(x / ln 2 + 0.5), with the floor built from a truncation.
    __m128 n = _mm_add_ps(_mm_mul_ps(x, load(k_log2e)), load(k_half));
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(n));
    n = _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, n), one));

    x = _mm_sub_ps(x, _mm_mul_ps(n, load(k_ln2_hi)));
    x = _mm_sub_ps(x, _mm_mul_ps(n, load(k_ln2_lo)));
    const __m128 z = _mm_mul_ps(x, x);

    __m128 y = polynomial(k_exp_p, x);
    y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(y, z), x), one);

    const __m128i biased = _mm_add_epi32(_mm_cvttps_epi32(n), load(k_int_127));
    return _mm_mul_ps(y, _mm_castsi128_ps(_mm_slli_epi32(biased, 23)));
}

__m128 log4(__m128 x)
{
    const __m128 one = load(k_one);
    // Not greater than zero: zero, negative or NaN.
    const __m128 invalid = _mm_cmpngt_ps(x, _mm_setzero_ps());

    x = _mm_max_ps(x, load(k_min_normal));
    const __m128i exponent_bits = _mm_and_si128(_mm_castps_si128(x), load(k_exponent_mask));
    const __m128i exponent = _mm_sub_epi32(_mm_srli_epi32(exponent_bits, 23), load(k_int_127));
    // Mantissa with the exponent of 0.5: a value in [0.5, 1).
    x = _mm_or_ps(_mm_and_ps(x, load_bits(k_mantissa_mask)), load(k_half));
    __m128 e = _mm_add_ps(_mm_cvtepi32_ps(exponent), one);

    // Below sqrt(1/2) take 2x - 1 and one power of two less, else x - 1.
    const __m128 low = _mm_cmplt_ps(x, load(k_sqrt_half));
    e = _mm_sub_ps(e, _mm_and_ps(one, low));
    x = _mm_add_ps(_mm_sub_ps(x, one), _mm_and_ps(x, low));

    const __m128 z = _mm_mul_ps(x, x);
    __m128 y = _mm_mul_ps(_mm_mul_ps(polynomial(k_log_p, x), x), z);
    y = _mm_add_ps(y, _mm_mul_ps(e, load(k_ln2_lo)));
    y = _mm_sub_ps(y, _mm_mul_ps(z, load(k_half)));
    x = _mm_add_ps(_mm_add_ps(x, y), _mm_mul_ps(e, load(k_ln2_hi)));
    return _mm_or_ps(x, invalid);
}

}  // namespace qvsdk
