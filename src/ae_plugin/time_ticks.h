#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// Truncates a time in ticks computed in floating point. A value the host's
// numbers make too large, or not a number (a time scale of 0), saturates or
// gives 0 instead of overflowing the conversion.
inline std::int32_t TruncTicks(float ticks)
{
    if (std::isnan(ticks))
        return 0;
    if (ticks >= 2147483520.0f)  // the largest float below 2^31
        return std::numeric_limits<std::int32_t>::max();
    if (ticks <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(ticks);
}

// A time moved by an offset, both in ticks: the sum saturates at the ends of
// the host's 32-bit times instead of overflowing.
inline std::int32_t AddTicks(std::int32_t time, std::int32_t offset)
{
    const std::int64_t sum = std::int64_t{time} + offset;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
