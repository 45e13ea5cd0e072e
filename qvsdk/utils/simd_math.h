#pragma once

#include <emmintrin.h>

// Four-wide single-precision sine, cosine, exponential and logarithm. Every
// lane is computed independently and without branches; a vec4 loads straight
// into the register these take. Angles are in radians.
//
// Accuracy is that of the classic single-precision polynomials: a few units in
// the last place for |angle| up to a few thousand, for exp4 over its clamped
// range [-88.376, 88.376] and for log4 over the normal floats. log4 gives NaN for
// zero, negative and NaN input and treats subnormal input as the smallest normal
// float.

namespace qvsdk {

void sincos4(__m128 angles, __m128& sines, __m128& cosines);
__m128 sin4(__m128 angles);
__m128 cos4(__m128 angles);
__m128 exp4(__m128 x);
__m128 log4(__m128 x);

}  // namespace qvsdk
