#pragma once

#include <emmintrin.h>

// Four-wide single-precision sine, cosine, exponential and logarithm. Every
// lane is computed independently and without branches; a vec4 loads straight
// into the register these take. Angles are in radians.
//
// Accuracy is that of the classic single-precision polynomials: within 1.5e-7
// of the true sine and cosine for |angle| up to 8192, and within two float
// epsilons (relative) for exp4 over [-87, 88.3] and log4 over the normal floats.
// exp4 clamps its input to [-88.376, 88.376] (the low end flushes to zero) and
// passes NaN through. log4 gives NaN, all bits set, for zero, negative and NaN
// input, treats subnormal input as the smallest normal float and gives 128 ln 2
// (88.72) for +infinity.

namespace qvsdk {

void sincos4(__m128 angles, __m128& sines, __m128& cosines);
__m128 sin4(__m128 angles);
__m128 cos4(__m128 angles);
__m128 exp4(__m128 x);
__m128 log4(__m128 x);

}  // namespace qvsdk
