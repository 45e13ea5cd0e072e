#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "src/renderer/sample_points.h"

namespace {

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
        float smallest = 2.0f;
        float largest = -1.0f;
        for (int i = 0; i < samples; ++i) {
            smallest = std::min(smallest, Texel(table, row, i)[2]);
            largest = std::max(largest, Texel(table, row, i)[2]);
        }
        EXPECT_EQ(smallest, 0.0f) << "row " << row;
        EXPECT_LE(largest, 1.0f) << "row " << row;
    }
}

// One texel worked out from the GGX importance-sampling formula with the
// Hammersley point of its sample, bit by bit and in double precision.
struct ggx_row {
    int samples;
    double exponent;
    bool rescaled;
};

ggx_row RowOf(int row)
{
    const ggx_row blocks[4] = {{512, 2.8, false}, {128, 2.8, false}, {196, 3.0, true}, {512, 3.0, true}};
    return blocks[row / 6];
}

double BitReversedFraction(unsigned i)
{
    double u = 0.0;
    double weight = 0.5;
    for (int bit = 0; bit < 32; ++bit, weight *= 0.5) {
        if (i & (1u << bit))
            u += weight;
    }
    return u;
}

double CosTheta(int row, int i)
{
    const ggx_row r = RowOf(row);
    const double a = std::pow((row % 6 + 1) / 6.0, r.exponent);
    const double u = BitReversedFraction(static_cast<unsigned>(i));
    return std::sqrt((1.0 - u) / (1.0 + (a * a - 1.0) * u));
}

std::array<double, 4> ExpectedTexel(int row, int i)
{
    const ggx_row r = RowOf(row);
    const double pi = 3.14159265358979323846;
    const double p = 2.0 * pi * i / r.samples;
    const double cosT = CosTheta(row, i);
    const double sinT = std::sqrt(1.0 - cosT * cosT);
    double z = cosT;
    if (r.rescaled) {
        double smallest = 1.0;
        for (int k = 0; k < r.samples; ++k)
            smallest = std::min(smallest, CosTheta(row, k));
        z = (cosT - smallest) / (1.0 - smallest);
    }
    return {sinT * std::cos(p), sinT * std::sin(p), z, 0.0};
}

TEST(SamplePoints, TexelsFollowTheGgxFormula)
{
    // A few texels of every block: first, middle and last samples, even and
    // odd indices (whose bit reversals land in opposite halves).
    const struct {
        int row;
        int i;
    } texels[] = {{0, 1},  {0, 2},   {2, 37},  {5, 511}, {6, 5},   {9, 64},   {11, 127},
                  {12, 1}, {14, 100}, {17, 195}, {18, 3}, {20, 300}, {23, 511}};
    const auto table = ImportanceSamplePoints();
    // The table is single precision, and rescaling a row whose smallest z is
    // near 1 magnifies its rounding.
    const double tolerance = 2e-5;
    for (const auto& t : texels) {
        const std::array<double, 4> expected = ExpectedTexel(t.row, t.i);
        const float* actual = Texel(table, t.row, t.i);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[c], expected[static_cast<std::size_t>(c)], tolerance)
                << "row " << t.row << ", texel " << t.i << ", component " << c;
    }
}

TEST(SamplePoints, RougherRowsSpreadFurtherFromTheNormal)
{
    const auto table = ImportanceSamplePoints();
    auto smallestZ = [&](int row) {
        float smallest = 1.0f;
        for (int i = 0; i < 512; ++i)
            smallest = std::min(smallest, Texel(table, row, i)[2]);
        return smallest;
    };
    for (int row = 1; row < 6; ++row)
        EXPECT_LT(smallestZ(row), smallestZ(row - 1)) << "row " << row;
}

// The mean of 1 - cos(angle to the normal) over the level's weighting: the
// GGX density of light directions (view along the normal) times their cosine,
// integrated over the hemisphere in fine steps.
double ExpectedSpread(double roughness)
{
    const double pi = 3.14159265358979323846;
    const double a2 = roughness * roughness;
    double spread = 0.0;
    double total = 0.0;
    const int steps = 400000;
    for (int i = 0; i < steps; ++i) {
        const double angle = (i + 0.5) / steps * pi / 2.0;
        const double cosH = std::cos(angle / 2.0);
        const double f = cosH * cosH * (a2 - 1.0) + 1.0;
        const double w = a2 / (f * f) * std::cos(angle) * std::sin(angle);
        spread += w * (1.0 - std::cos(angle));
        total += w;
    }
    return spread / total;
}

// The prefilter's samples for every level it draws: the effect's 512-texel
// cube, a small cube, and the rougher levels of the chain mode.
TEST(PrefilterSamples, StandForTheWeightedLobeOfEachLevel)
{
    const struct {
        int sourceSize;
        int firstLevel;
    } cubes[] = {{512, 0}, {128, 0}, {512, 3}, {64, 0}};
    for (const auto& cube : cubes) {
        for (int k = 1; k <= 6; ++k) {
            const double roughness = std::pow(k / 6.0, 2.8);
            const int levelSize = cube.sourceSize >> (cube.firstLevel + k);
            const auto samples = PrefilterSamples(roughness, levelSize, cube.sourceSize);
            const std::string where = "cube " + std::to_string(cube.sourceSize) + ", level " +
                                      std::to_string(cube.firstLevel + k);
            ASSERT_FALSE(samples.empty()) << where;
            EXPECT_LE(samples.size(), static_cast<std::size_t>(MaxPrefilterSamples)) << where;
            double total = 0.0;
            double spread = 0.0;
            for (const prefilter_sample& s : samples) {
                const double r2 = static_cast<double>(s.x) * s.x + static_cast<double>(s.y) * s.y;
                EXPECT_LT(r2, 1.0) << where;
                EXPECT_GT(s.weight, 0.0f) << where;
                EXPECT_GE(s.lod, 0.0f) << where;
                EXPECT_LE(s.lod, std::log2(cube.sourceSize)) << where;
                total += s.weight;
                spread += s.weight * (1.0 - std::sqrt(1.0 - r2));
            }
            EXPECT_NEAR(total, 1.0, 1e-5) << where;
            // A ring's samples stand where half its share is inside them, which
            // understates the spread of a wide ring by up to a fifth.
            const double expected = ExpectedSpread(roughness);
            EXPECT_NEAR(spread, expected, 0.25 * expected) << where;
        }
    }
}

// The levels rise with the solid angle a sample stands for: the narrow
// lobe's centre reads the source as it is, its far tail and a wide lobe
// read small levels.
TEST(PrefilterSamples, FartherSamplesReadSmallerLevels)
{
    const auto narrow = PrefilterSamples(std::pow(1.0 / 6.0, 2.8), 256, 512);
    const auto wide = PrefilterSamples(1.0, 8, 512);
    EXPECT_LT(narrow.front().lod, 1.0f);
    EXPECT_GT(narrow.back().lod, 5.0f);
    for (const prefilter_sample& s : wide)
        EXPECT_GT(s.lod, 4.0f);
    // Beyond the core, whose one sample stands for the whole cone around the normal.
    for (std::size_t i = 2; i < narrow.size(); ++i) {
        const float r0 = narrow[i - 1].x * narrow[i - 1].x + narrow[i - 1].y * narrow[i - 1].y;
        const float r1 = narrow[i].x * narrow[i].x + narrow[i].y * narrow[i].y;
        if (r1 > r0 * 1.01f) {
            EXPECT_GE(narrow[i].lod, narrow[i - 1].lod) << "sample " << i;
        }
    }
}

}  // namespace
