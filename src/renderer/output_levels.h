#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "qvsdk/utils/thread_parts.h"

// The output kernel's integer depths without a pow per channel: the host finds,
// once per exponent, the smallest straight channel value that reaches each host
// level, and the kernel counts the thresholds at or below a value by binary
// search. The levels are those of exact arithmetic on the float value:
//   8 bits:  floor(min(255 x^e, 255))
//   16 bits: floor(min(65535 x^e, 65535)) / 2 (so 1.0 gives 32767)
// which pow with relaxed maths only approaches.

// Entries of the table of a depth (1 or 2 bytes per channel): 256 or 32768.
std::size_t OutputLevelCount(std::uint8_t bytesPerChannel);

// Whether the table serves this exponent: a positive one, infinity included.
// Others (0, negative, NaN) keep pow in the kernel.
bool OutputLevelsServe(float exponent);

// Entry k (k >= 1) is the smallest float reaching level k, never below the
// smallest normal float (devices may flush denormals to zero, and 0 must stay
// level 0). Entry 0 is not a threshold: 1 when the exponent is an even integer,
// whose power of a negative value is positive (the kernel then looks the
// magnitude up), else 0 (a negative value is level 0).
std::vector<float> OutputLevelThresholds(std::uint8_t bytesPerChannel, float exponent);

// Entry k (k >= 1) is the exact root of level k, (k / 255)^(1/e) or
// (2k / 65535)^(1/e), less threshold k, rounded down a little (so that a straight
// value equal to a rational root reaches its level): the kernel decides a
// premultiplied colour c at alpha a by c >= (threshold + residual) a, without
// the division, whose rounding would move a value across a level. Entry 0 and
// the entries of thresholds raised to the smallest normal float are 0.
std::vector<float> OutputLevelResiduals(std::uint8_t bytesPerChannel, float exponent,
                                        const std::vector<float>& thresholds);

// What the kernel reads: 32-bit words, in this order
//   0 the shift and 1 the first bucket of the index, 2 its bucket count (0: no
//   index), 3 unused;
//   4 .. 4 + count: the thresholds as float bits, entry `count` (after the last
//   level) infinity;
//   then `count` residuals as float bits;
//   then the index: for bucket b, the level of the smallest float whose bits
//   shifted right are b + first bucket.
// The shift is the largest that leaves at most one threshold in any bucket, so a
// level costs the index and one comparison; when no shift does within
// MaxOutputLevelBuckets (thresholds too dense, or equal), the kernel searches the
// thresholds instead.
constexpr std::size_t OutputLevelHeaderWords = 4;
std::size_t MaxOutputLevelBuckets(std::uint8_t bytesPerChannel);
std::vector<std::uint32_t> OutputLevelTable(std::uint8_t bytesPerChannel, float exponent);
// The largest table of the depth, in words.
std::size_t OutputLevelTableWords(std::uint8_t bytesPerChannel);

// Runs body(k) for every level k from 1 to count - 1, in `parts` interleaved
// parts run as qvsdk::run_parts runs them: the calling thread runs one, and a
// thread that `startThread` starts each other; a part whose thread cannot start
// runs on the calling thread, and a body's exception is raised here once all
// threads have ended.
using level_thread_start = qvsdk::part_thread_start;
void ForEachLevel(std::size_t count, std::size_t parts, const std::function<void(std::size_t)>& body,
                  const level_thread_start& startThread);
// The same with a part per few thousand levels, up to the processor's threads.
void ForEachLevel(std::size_t count, const std::function<void(std::size_t)>& body);
