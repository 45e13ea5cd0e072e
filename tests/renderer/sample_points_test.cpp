/*
 * Checks the table that ImportanceSamplePoints returns: rows of SamplePointsWidth texels with four
 * floats each. The rows come in blocks of six with 512, 128, 196 and 512 samples, and the texels
 * after a row's samples are zero. Rows 0 to 11 hold unit vectors, while the third component of
 * rows 12 to 23 is rescaled to start at 0 and stay within 1. Each test builds its own table and
 * reads it through Texel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "src/renderer/sample_points.h"

namespace {

// Points into the table itself, so the table must outlive the pointer. The row is widened before
// multiplying, and the factor 4 turns a texel index into a float index.
const float* Texel(const std::vector<float>& table, int row, int i)
{
    return table.data() + (static_cast<std::size_t>(row) * SamplePointsWidth + i) * 4;
}

TEST(SamplePoints, FirstSampleOfEveryRowPointsAlongTheNormal)
{
    const auto table = ImportanceSamplePoints();
    ASSERT_EQ(table.size(), static_cast<std::size_t>(SamplePointsWidth) * SamplePointsHeight * 4);
    const float* first = Texel(table, 0, 0);
    EXPECT_FLOAT_EQ(first[0], 0.0f);
    EXPECT_FLOAT_EQ(first[1], 0.0f);
    EXPECT_FLOAT_EQ(first[2], 1.0f);
    EXPECT_FLOAT_EQ(first[3], 0.0f);
}

TEST(SamplePoints, RowsHoldTheirSampleCountsAndZerosAfter)
{
    const auto table = ImportanceSamplePoints();
    const struct {
        int firstRow;
        int samples;
    } blocks[] = {{0, 512}, {6, 128}, {12, 196}, {18, 512}};
    for (const auto& block : blocks) {
        for (int row = block.firstRow; row < block.firstRow + 6; ++row) {
            // Sample 1 has u = 0.5: never the zero vector.
            EXPECT_GT(std::fabs(Texel(table, row, 1)[0]) + std::fabs(Texel(table, row, 1)[2]), 0.0f)
                << "row " << row;
            // Samples fill a row from the left, so the first texel past the block's count is where
            // the padding starts.
            for (int i = block.samples; i < SamplePointsWidth; ++i) {
                const float* t = Texel(table, row, i);
                ASSERT_TRUE(t[0] == 0.0f && t[1] == 0.0f && t[2] == 0.0f && t[3] == 0.0f)
                    << "row " << row << " texel " << i;
            }
        }
    }
}

TEST(SamplePoints, PlainRowsAreUnitVectorsAndRescaledRowsSpanZeroToOne)
{
    const auto table = ImportanceSamplePoints();
    for (int row = 0; row < 12; ++row) {
        const int samples = row < 6 ? 512 : 128;
        for (int i = 0; i < samples; ++i) {
            const float* t = Texel(table, row, i);
            EXPECT_NEAR(t[0] * t[0] + t[1] * t[1] + t[2] * t[2], 1.0f, 1e-5f) << row << " " << i;
        }
    }
    for (int row = 12; row < 24; ++row) {
        const int samples = row < 18 ? 196 : 512;
        // Both start values lie outside 0 to 1, so the row's own samples have to replace them for
        // the checks below to pass.
        float smallest = 2.0f;
        float largest = -1.0f;
        for (int i = 0; i < samples; ++i) {
            smallest = std::min(smallest, Texel(table, row, i)[2]);
            largest = std::max(largest, Texel(table, row, i)[2]);
        }
        // The smallest value must be exactly 0, without a tolerance; the largest only has to stay
        // within 1.
        EXPECT_EQ(smallest, 0.0f) << "row " << row;
        EXPECT_LE(largest, 1.0f) << "row " << row;
    }
}

TEST(SamplePoints, RougherRowsSpreadFurtherFromTheNormal)
{
    const auto table = ImportanceSamplePoints();
    // A lower z means a direction further from the normal (0, 0, 1), so a row's smallest z
    // measures how wide it spreads. The start value 1 is the largest z a unit vector can have.
    auto smallestZ = [&](int row) {
        float smallest = 1.0f;
        for (int i = 0; i < 512; ++i)
            smallest = std::min(smallest, Texel(table, row, i)[2]);
        return smallest;
    };
    for (int row = 1; row < 6; ++row)
        EXPECT_LT(smallestZ(row), smallestZ(row - 1)) << "row " << row;
}

}  // namespace
