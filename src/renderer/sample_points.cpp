#include "src/renderer/sample_points.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

double RadicalInverse(std::uint32_t bits)
{
    bits = (bits << 16) | (bits >> 16);
    bits = ((bits & 0x55555555u) << 1) | ((bits & 0xAAAAAAAAu) >> 1);
    bits = ((bits & 0x33333333u) << 2) | ((bits & 0xCCCCCCCCu) >> 2);
    bits = ((bits & 0x0F0F0F0Fu) << 4) | ((bits & 0xF0F0F0F0u) >> 4);
    bits = ((bits & 0x00FF00FFu) << 8) | ((bits & 0xFF00FF00u) >> 8);
    return static_cast<double>(bits) * 2.3283064365386963e-10;  // 2^-32
}

struct sample_block {
    int samples;
    double exponent;
    bool rescaled;
};

}  // namespace

std::vector<float> ImportanceSamplePoints()
{
    constexpr double pi = 3.14159265358979323846;
    const sample_block blocks[4] = {{512, 2.8, false}, {128, 2.8, false}, {196, 3.0, true},
                                    {512, 3.0, true}};

    std::vector<float> texels(static_cast<std::size_t>(SamplePointsWidth) * SamplePointsHeight * 4,
                              0.0f);
    for (int b = 0; b < 4; ++b) {
        const sample_block& block = blocks[b];
        for (int k = 1; k <= 6; ++k) {
            const int row = b * 6 + k - 1;
            const double a = std::pow(k / 6.0, block.exponent);
            float* texel = texels.data() + static_cast<std::size_t>(row) * SamplePointsWidth * 4;
            float smallestZ = 1.0f;
            for (int i = 0; i < block.samples; ++i) {
                const double p = 2.0 * pi * i / block.samples;
                const double u = RadicalInverse(static_cast<std::uint32_t>(i));
                const double cosT = std::sqrt((1.0 - u) / (1.0 + (a * a - 1.0) * u));
                const double sinT = std::sqrt(std::max(0.0, 1.0 - cosT * cosT));
                float* t = texel + i * 4;
                t[0] = static_cast<float>(sinT * std::cos(p));
                t[1] = static_cast<float>(sinT * std::sin(p));
                t[2] = static_cast<float>(cosT);
                t[3] = 0.0f;
                smallestZ = std::min(smallestZ, t[2]);
            }
            if (block.rescaled && smallestZ < 1.0f) {
                for (int i = 0; i < block.samples; ++i) {
                    float& z = texel[i * 4 + 2];
                    z = (z - smallestZ) / (1.0f - smallestZ);
                }
            }
        }
    }
    return texels;
}
