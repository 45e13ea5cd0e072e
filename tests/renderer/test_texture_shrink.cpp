/*
 * Runs small images of four-byte pixels through ShrinkPixels and compares the resulting size and
 * bytes with results worked out by hand. The function changes the pixels in place and updates the
 * size passed to it, but the vector keeps its old length, so each test cuts it down before
 * comparing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "src/renderer/texture_shrink.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// One value per pixel, repeated in its four bytes.
bytes Pixels(const std::vector<int>& values)
{
    bytes out;
    for (int v : values)
        out.insert(out.end(), 4, static_cast<std::uint8_t>(v));
    return out;
}

TEST(ShrinkPixels, HalvesOnlyTheSidesOverTheLimitRoundingPairsUp)
{
    // In the first row (0 + 1 + 1) / 2 = 1 and (10 + 20 + 1) / 2 = 15. A width of 8 takes two
    // passes to reach 2: 0, 4, 8, 200, then 2, 104.
    const struct {
        const char* what;
        qvsdk::_vec2<int> size;
        qvsdk::_vec2<int> limit;
        std::vector<int> in;
        qvsdk::_vec2<int> shrunk;
        std::vector<int> out;
    } cases[] = {
        {"width from pairs", {4, 1}, {2, 8}, {0, 1, 10, 20}, {2, 1}, {1, 15}},
        {"height from pairs", {1, 4}, {8, 3}, {0, 1, 10, 20}, {1, 2}, {1, 15}},
        // ((0 + 1 + 1) / 2 + (2 + 4 + 1) / 2 + 1) / 2 = (1 + 3 + 1) / 2 = 2
        {"block from its two rows' pairs", {2, 2}, {1, 1}, {0, 1, 2, 4}, {1, 1}, {2}},
        {"odd last column dropped", {3, 2}, {1, 2}, {10, 20, 99, 30, 40, 99}, {1, 2}, {15, 35}},
        {"halved until within", {8, 1}, {2, 1}, {0, 0, 4, 4, 8, 8, 200, 200}, {2, 1}, {2, 104}},
        {"within the limit", {2, 2}, {2, 2}, {1, 2, 3, 4}, {2, 2}, {1, 2, 3, 4}},
        {"a side of 1 is never halved", {1, 1}, {0, 0}, {7}, {1, 1}, {7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bytes pixels = Pixels(c.in);
        qvsdk::_vec2<int> size = c.size;
        ShrinkPixels(pixels.data(), size, c.limit);
        EXPECT_EQ(size.x, c.shrunk.x);
        EXPECT_EQ(size.y, c.shrunk.y);
        pixels.resize(static_cast<std::size_t>(size.x * size.y) * 4);
        EXPECT_EQ(pixels, Pixels(c.out));
    }
}

TEST(ShrinkPixels, KeepsEachByteOfAPixelApart)
{
    // Bytes four apart are averaged together: (0 + 2 + 1) / 2 = 1, then (10 + 12 + 1) / 2 = 11.
    bytes pixels = {0, 10, 20, 30, 2, 12, 22, 32};
    qvsdk::_vec2<int> size{2, 1};
    ShrinkPixels(pixels.data(), size, {1, 1});
    pixels.resize(4);
    EXPECT_EQ(pixels, (bytes{1, 11, 21, 31}));
}

}  // namespace
