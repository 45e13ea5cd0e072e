#include "euler_quaternion.h"

#include <xmmintrin.h>

#include "qvsdk/utils/simd_math.h"

qvsdk::quat EulerQuaternion(float x, float y, float z)
{
    // The three half angles in one register; the fourth lane is unused.
    __m128 sines;
    __m128 cosines;
    qvsdk::sincos4(_mm_set_ps(0.0f, z * 0.5f, y * 0.5f, x * 0.5f), sines, cosines);
    alignas(16) float s[4];
    alignas(16) float c[4];
    _mm_store_ps(s, sines);
    _mm_store_ps(c, cosines);

    return {s[0] * c[1] * c[2] - c[0] * s[1] * s[2],
            c[0] * s[1] * c[2] + s[0] * c[1] * s[2],
            c[0] * c[1] * s[2] - s[0] * s[1] * c[2],
            c[0] * c[1] * c[2] + s[0] * s[1] * s[2]};
}
