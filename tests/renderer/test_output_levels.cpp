// The thresholds behind the output kernel's integer depths: counting those at
// or below a colour gives the level exact arithmetic gives, at every exponent
// the effect can pass and at the extremes.

#include "src/renderer/output_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

long double ExactLevel(std::uint8_t bytesPerChannel, float x, float e)
{
    const long double full = bytesPerChannel == 2 ? 65535.0L : 255.0L;
    const long double value = std::floor(std::min(full * std::pow(static_cast<long double>(x), e), full));
    return bytesPerChannel == 2 ? std::floor(value / 2.0L) : value;
}

float FromBits(std::uint32_t bits)
{
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(OutputLevels, CountingThresholdsGivesTheExactLevel)
{
    const float exponents[] = {1.0f, 1.0f / 2.2f, 0.5f, 2.0f, 0.1f, 10.0f, 100.0f};
    const std::uint32_t oneBits = 0x3f800000u;
    for (std::uint8_t depth : {std::uint8_t{1}, std::uint8_t{2}}) {
        for (float e : exponents) {
            const std::vector<float> t = OutputLevelThresholds(depth, e);
            ASSERT_EQ(t.size(), OutputLevelCount(depth));
            int mismatches = 0;
            // Every 16381st float from the smallest normal one up to 1, then 1 itself.
            for (std::uint32_t bits = 0x00800000u; bits <= oneBits && mismatches < 5;
                 bits = bits < oneBits ? std::min(bits + 16381u, oneBits) : oneBits + 1) {
                const float x = FromBits(bits);
                const auto counted = static_cast<long double>(std::upper_bound(t.begin() + 1, t.end(), x) - (t.begin() + 1));
                if (counted != ExactLevel(depth, x, e)) {
                    ++mismatches;
                    ADD_FAILURE() << int(depth) * 8 << " bits, exponent " << e << ", colour " << x << ": "
                                  << double(counted) << " counted, " << double(ExactLevel(depth, x, e)) << " exact";
                }
            }
        }
    }
}

TEST(OutputLevels, TableShapeAtTheExtremes)
{
    struct extreme_case {
        const char* what;
        float exponent;
        float mirrorsNegatives;
    };
    const extreme_case cases[] = {
        {"an even exponent mirrors negative colour", 2.0f, 1.0f},
        {"an odd exponent does not", 3.0f, 0.0f},
        {"nor does a fractional one", 1.0f / 2.2f, 0.0f},
        {"an infinite exponent puts every level at 1", std::numeric_limits<float>::infinity(), 0.0f},
        {"a tiny exponent keeps its thresholds normal", 1e-20f, 0.0f},
        {"a huge exponent", 1e20f, 1.0f},
    };
    for (std::uint8_t depth : {std::uint8_t{1}, std::uint8_t{2}}) {
        for (const extreme_case& c : cases) {
            const std::string what = std::to_string(depth * 8) + " bits: " + c.what;
            const std::vector<float> t = OutputLevelThresholds(depth, c.exponent);
            EXPECT_EQ(t[0], c.mirrorsNegatives) << what;
            EXPECT_TRUE(std::is_sorted(t.begin() + 1, t.end())) << what;
            EXPECT_GE(t[1], std::numeric_limits<float>::min()) << what;
            EXPECT_LE(t.back(), 1.0f) << what;
            if (std::isinf(c.exponent)) {
                EXPECT_EQ(t[1], 1.0f) << what;
            }
        }
    }
    EXPECT_TRUE(OutputLevelsServe(std::numeric_limits<float>::infinity()));
    for (float e : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FALSE(OutputLevelsServe(e)) << e;
}

}  // namespace
