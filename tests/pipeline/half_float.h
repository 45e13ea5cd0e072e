#pragma once

#include <cmath>

// The value a float becomes when stored as a half float: rounded to the
// nearest of 11 significant bits (ties to even), or to a multiple of 2^-24
// below the smallest normal half.
inline double RoundToHalf(double value)
{
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0)
        return value;
    int exponent = 0;
    std::frexp(magnitude, &exponent);  // magnitude = m * 2^exponent, m in [0.5, 1)
    const int quantumExponent = exponent - 11 < -24 ? -24 : exponent - 11;
    const double quantum = std::ldexp(1.0, quantumExponent);
    return std::nearbyint(value / quantum) * quantum;
}
