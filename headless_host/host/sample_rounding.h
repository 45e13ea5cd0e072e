#pragma once

#include <cstdint>

namespace headless {

// A channel of 0 to 1 as an integer sample of 0 to `full`, rounded half away
// from zero as std::lround does; values past either end are clamped and NaN
// becomes 0. Branch-free, so that the conversion loops over whole frames
// stay fast.
inline std::uint32_t RoundedSample(float value, float full)
{
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    // The sum is exact in double, so truncating it rounds as lround does.
    return static_cast<std::uint32_t>(static_cast<double>(clamped * full) + 0.5);
}

}  // namespace headless
