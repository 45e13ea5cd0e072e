#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "resources/shaders/shader_sources.h"
#include "src/renderer/sample_points.h"

namespace {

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

// The prefilter program holds MaxPrefilterSamples samples: a level with more
// would be cut short on the GPU, which only a debug build's assertion notices.
TEST(PrefilterSamples, EveryLevelTheRendererDrawsFitsTheProgram)
{
    const std::string_view source = ShaderSources::Find("prefilter.frag");
    const std::string_view declaration = "const int maxSamples = ";
    const std::size_t at = source.find(declaration);
    ASSERT_NE(at, std::string_view::npos);
    EXPECT_EQ(std::stoi(std::string(source.substr(at + declaration.size(), 8))), MaxPrefilterSamples);

    // The renderer's levels: six, of roughness (k / 6)^2.8, from level 1 of the
    // 512-texel environment cube, or in the chain mode from level 4 - log2(512 / face).
    for (int faceSize = 64; faceSize <= 512; faceSize *= 2) {
        int log2Ratio = 0;
        while ((faceSize << log2Ratio) < 512)
            ++log2Ratio;
        for (const int first : {0, 3 - log2Ratio}) {
            for (int k = 1; k <= 6; ++k) {
                const int level = first + k;
                const auto samples = PrefilterSamples(std::pow(k / 6.0, 2.8), faceSize >> level, faceSize);
                const std::string where = "face " + std::to_string(faceSize) + ", level " + std::to_string(level);
                EXPECT_FALSE(samples.empty()) << where;
                EXPECT_LE(samples.size(), static_cast<std::size_t>(MaxPrefilterSamples)) << where;
            }
        }
    }
}

}  // namespace
