#include "src/renderer/output_levels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "qvsdk/utils/thread_parts.h"

namespace {

struct depth_scale {
    double full;     // the channel's value for 1.0 before halving
    double divisor;  // levels are floor(full x^e) divided by this
};

depth_scale ScaleOf(std::uint8_t bytesPerChannel)
{
    return bytesPerChannel == 2 ? depth_scale{65535.0, 2.0} : depth_scale{255.0, 1.0};
}

float FromBits(std::int64_t bits)
{
    const auto word = static_cast<std::uint32_t>(bits);
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

std::int64_t ToBits(float value)
{
    std::uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

bool IsEvenInteger(double value)
{
    return std::isfinite(value) && std::fmod(value, 2.0) == 0.0;
}

// Each level is found on its own, so the 32,768 of 16 bits are shared out among
// the processor's threads: a table for a new exponent (an animated gamma) then
// costs a frame little.
std::size_t LevelParts(std::size_t count)
{
    constexpr std::size_t LevelsPerThread = 4096;
    return std::max<std::size_t>(
        1, std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), count / LevelsPerThread));
}

int HighestBit(std::uint32_t word)
{
    int bit = -1;
    for (; word != 0; word >>= 1)
        ++bit;
    return bit;
}

}  // namespace

void ForEachLevel(std::size_t count, std::size_t parts, const std::function<void(std::size_t)>& body,
                  const level_thread_start& startThread)
{
    parts = std::max<std::size_t>(parts, 1);
    qvsdk::run_parts(
        parts,
        [&body, count, parts](std::size_t part) {
            for (std::size_t k = 1 + part; k < count; k += parts)
                body(k);
        },
        startThread);
}

void ForEachLevel(std::size_t count, const std::function<void(std::size_t)>& body)
{
    ForEachLevel(count, LevelParts(count), body, qvsdk::start_part_thread);
}

std::size_t OutputLevelCount(std::uint8_t bytesPerChannel)
{
    return bytesPerChannel == 2 ? 32768 : 256;
}

bool OutputLevelsServe(float exponent)
{
    return exponent > 0.0f;
}

std::vector<float> OutputLevelThresholds(std::uint8_t bytesPerChannel, float exponent)
{
    const depth_scale scale = ScaleOf(bytesPerChannel);
    const std::size_t count = OutputLevelCount(bytesPerChannel);
    const double e = exponent;
    // Double precision decides every float exactly: a float's power is exact to
    // far below the spacing of the levels, and exact powers come out exact.
    // Floats from 0 to 1 are ordered like their bit patterns, searched here.
    const auto reaches = [&](std::int64_t bits, double level) {
        return scale.full * std::pow(static_cast<double>(FromBits(bits)), e) >= level * scale.divisor;
    };
    const std::int64_t one = ToBits(1.0f);

    std::vector<float> thresholds(count);
    thresholds[0] = IsEvenInteger(e) ? 1.0f : 0.0f;
    ForEachLevel(count, [&](std::size_t k) {
        const double level = static_cast<double>(k);
        // The first float that reaches the level (1 always does): gallop from
        // the root, which usually lands within an ulp, then bisect.
        const double root = std::pow(level * scale.divisor / scale.full, 1.0 / e);
        const std::int64_t guess = root >= 0.0 ? ToBits(static_cast<float>(std::min(root, 1.0))) : 0;
        std::int64_t below = 0;  // does not reach, or -1
        std::int64_t above = 0;  // reaches
        std::int64_t step = 1;
        if (reaches(guess, level)) {
            above = guess;
            for (below = above - 1; below >= 0 && reaches(below, level); below = above - step) {
                above = below;
                step *= 2;
            }
            below = std::max<std::int64_t>(below, -1);
        } else {
            below = guess;
            for (above = below + 1; above < one && !reaches(above, level); above = below + step) {
                below = above;
                step *= 2;
            }
            above = std::min(above, one);
        }
        while (above - below > 1) {
            const std::int64_t middle = below + (above - below) / 2;
            (reaches(middle, level) ? above : below) = middle;
        }
        thresholds[k] = std::max(FromBits(above), std::numeric_limits<float>::min());
    });
    return thresholds;
}

std::vector<float> OutputLevelResiduals(std::uint8_t bytesPerChannel, float exponent,
                                        const std::vector<float>& thresholds)
{
    const depth_scale scale = ScaleOf(bytesPerChannel);
    const long double inverse = 1.0L / static_cast<long double>(exponent);
    std::vector<float> residuals(thresholds.size(), 0.0f);
    ForEachLevel(thresholds.size(), [&](std::size_t k) {
        const long double level = static_cast<long double>(k) * scale.divisor / scale.full;
        const long double root = std::pow(level, inverse);
        if (!(root >= std::numeric_limits<float>::min()))
            return;
        // Lowered by far more than the error of the power, far less than the
        // distance of any quotient of half floats from an irrational root.
        const long double target = root - std::ldexp(root, -56) - static_cast<long double>(thresholds[k]);
        float residual = static_cast<float>(target);
        if (static_cast<long double>(residual) > target)
            residual = std::nextafter(residual, -std::numeric_limits<float>::infinity());
        residuals[k] = residual;
    });
    return residuals;
}

// A few thousand buckets serve every 8-bit exponent; 16 bits need some hundred
// thousand for the usual ones.
std::size_t MaxOutputLevelBuckets(std::uint8_t bytesPerChannel)
{
    return bytesPerChannel == 2 ? std::size_t{1} << 20 : std::size_t{1} << 14;
}

std::size_t OutputLevelTableWords(std::uint8_t bytesPerChannel)
{
    return OutputLevelHeaderWords + 2 * OutputLevelCount(bytesPerChannel) + 1 + MaxOutputLevelBuckets(bytesPerChannel);
}

std::vector<std::uint32_t> OutputLevelTable(std::uint8_t bytesPerChannel, float exponent)
{
    const std::vector<float> thresholds = OutputLevelThresholds(bytesPerChannel, exponent);
    const std::size_t count = thresholds.size();
    std::vector<std::uint32_t> table;
    table.reserve(OutputLevelTableWords(bytesPerChannel));
    table.resize(OutputLevelHeaderWords);
    for (float threshold : thresholds)
        table.push_back(static_cast<std::uint32_t>(ToBits(threshold)));
    table.push_back(static_cast<std::uint32_t>(ToBits(std::numeric_limits<float>::infinity())));
    for (float residual : OutputLevelResiduals(bytesPerChannel, exponent, thresholds))
        table.push_back(static_cast<std::uint32_t>(ToBits(residual)));

    const auto bucketOf = [&](float value, std::uint32_t shift) {
        return static_cast<std::uint32_t>(ToBits(value)) >> shift;
    };
    // Two thresholds share a bucket at every shift above the highest bit in
    // which their patterns differ: the largest shift that parts every neighbour
    // pair is the smallest such bit (none when two are equal).
    int largestShift = 30;
    for (std::size_t k = 1; k + 1 < count; ++k) {
        largestShift = std::min(largestShift, HighestBit(static_cast<std::uint32_t>(ToBits(thresholds[k])) ^
                                                         static_cast<std::uint32_t>(ToBits(thresholds[k + 1]))));
    }
    if (largestShift >= 0) {
        const auto shift = static_cast<std::uint32_t>(largestShift);
        const std::uint32_t first = std::max<std::uint32_t>(bucketOf(thresholds[1], shift), 1) - 1;
        const std::uint32_t last = bucketOf(1.0f, shift);
        if (last - first + 1 > MaxOutputLevelBuckets(bytesPerChannel))
            return table;
        table[0] = shift;
        table[1] = first;
        table[2] = last - first + 1;
        std::size_t level = 0;
        for (std::uint32_t bucket = first; bucket <= last; ++bucket) {
            const float start = FromBits(std::int64_t{bucket} << shift);
            while (level + 1 < count && thresholds[level + 1] <= start)
                ++level;
            table.push_back(static_cast<std::uint32_t>(level));
        }
    }
    return table;
}
