/*
 * Checks CheckedBufferSize, which multiplies signed 64-bit factors into a byte count and throws
 * std::runtime_error when a factor is negative, the product overflows or the limit is passed. The
 * limit itself is still allowed.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "src/renderer/buffer_size.h"

namespace {

constexpr std::uint64_t GiB = 1ull << 30;

TEST(BufferSize, LargeFloatImageDoesNotWrap)
{
    // 16384 by 16384 pixels of 16 bytes: 4 GiB, which is 0 in 32 bits.
    EXPECT_EQ(CheckedBufferSize({16384 * 16, 16384}, 8 * GiB), 4 * GiB);
    // Width, height and pixel size as separate factors give the same 2^14 * 2^14 * 2^4 = 2^32
    // bytes.
    EXPECT_EQ(CheckedBufferSize({16384, 16384, 16}, 8 * GiB), 4 * GiB);
}

TEST(BufferSize, RefusesWhatPassesTheLimitOrOverflows)
{
    const struct {
        std::initializer_list<std::int64_t> factors;
        std::uint64_t limit;
    } refused[] = {
        {{16384 * 16, 16384}, 4 * GiB - 1},           // one byte over the device's limit
        {{1ll << 40, 1ll << 40}, ~0ull},              // 2^80 overflows 64 bits
        {{-4, 100}, ~0ull},                           // negative row bytes
    };
    for (const auto& c : refused) {
        try {
            CheckedBufferSize(c.factors, c.limit);
            // Reached only when nothing was thrown; without it an accepted size would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "buffer size is over maximum supported size");
        }
    }
}

TEST(BufferSize, ZeroAndExactLimitAreAccepted)
{
    // A factor of 0 makes the whole product 0, although the other two alone would be 2^124 and
    // overflow.
    EXPECT_EQ(CheckedBufferSize({0, 1ll << 62, 1ll << 62}, 0), 0u);
    EXPECT_EQ(CheckedBufferSize({1024, 4}, 4096), 4096u);
}

}  // namespace
