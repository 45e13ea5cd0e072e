#include "src/renderer/sample_points.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// The cone around the normal read as one sample: half a texel of the level,
// and no more than this share of the lobe.
constexpr double CoreTexels = 0.5;
constexpr double CoreShareLimit = 0.25;
// Each ring reaches this much farther from the normal than the one inside it,
// and has about this many samples per ring width around it, at least three.
constexpr double RingRatio = 1.5;
constexpr double RingDensity = 0.7;
constexpr int MinRingSamples = 3;
// Where less than this share of the lobe lies farther out, rings have more
// samples around: they read small levels, which cost least, and a bright edge
// far out in a narrow lobe's tail shows in every texel near it. Rings with
// less than this share thin out; below a tenth of it the last ring takes the
// rest.
constexpr double TailShare = 0.1;
constexpr double TailDensity = 1.0;
// Each ring is turned against the one inside it by this share of a cell, so
// that the samples of no two rings line up along a spoke.
constexpr double RingTurn = 0.618034;
// Box-filtered levels blur more than the cell a sample stands for: the level
// read is half a level sharper.
constexpr double LodBias = -0.5;

// Share of the GGX lobe's samples (view along the normal) whose light
// direction lies within `angle` of the normal.
double LobeShare(double a2, double angle)
{
    const double t = std::pow(std::tan(angle / 2.0), 2.0);
    return t / (t + a2);
}

// The light angle within which `share` of the lobe's samples lie.
double LobeAngle(double a2, double share)
{
    return 2.0 * std::atan(std::sqrt(a2 * share / (1.0 - share)));
}

// Density of the light direction at `angle` from the normal: D(h) (n.h) / (4 (l.h)),
// where n.h = l.h as the view is the normal.
double LightDensity(double a2, double angle)
{
    const double cosH = std::cos(angle / 2.0);
    const double f = cosH * cosH * (a2 - 1.0) + 1.0;
    return a2 / (pi * f * f) / 4.0;
}

}  // namespace

std::vector<prefilter_sample> PrefilterSamples(double roughness, int levelSize, int sourceSize)
{
    const double a2 = roughness * roughness;
    const double halfPi = pi / 2.0;
    const double sourceTexel = 4.0 * pi / (6.0 * sourceSize * sourceSize);
    const double maxLod = std::log2(static_cast<double>(sourceSize));
    const auto lodOf = [&](double solidAngle) {
        return static_cast<float>(std::clamp(0.5 * std::log2(solidAngle / sourceTexel) + LodBias, 0.0, maxLod));
    };

    std::vector<prefilter_sample> samples;
    const double core = std::min({halfPi, CoreTexels * halfPi / levelSize, LobeAngle(a2, CoreShareLimit)});
    const double coreShare = LobeShare(a2, core);
    // Most of the core's share lies well inside it: its footprint is twice the
    // cone of half that share, and never more than the core.
    const double coreSpread = 2.0 * 2.0 * pi * (1.0 - std::cos(LobeAngle(a2, 0.5 * coreShare)));
    samples.push_back({0.0f, 0.0f, static_cast<float>(coreShare),
                       lodOf(std::min(coreSpread, 2.0 * pi * (1.0 - std::cos(core))))});

    double inner = core;
    for (int ring = 0; inner < halfPi * 0.999; ++ring) {
        const double rest = 1.0 - LobeShare(a2, inner);
        double outer = std::min(halfPi, inner * RingRatio);
        // No sliver of a ring is left at the horizon.
        if (rest < TailShare * 0.1 || outer * RingRatio > halfPi)
            outer = halfPi;
        const double innerShare = LobeShare(a2, inner);
        const double share = LobeShare(a2, outer) - innerShare;
        // The ring's samples lie where half its share is inside them.
        const double angle = LobeAngle(a2, innerShare + 0.5 * share);
        const double around = 2.0 * pi * 0.5 * (inner + outer) / (outer - inner);
        const double density = rest < TailShare ? TailDensity : RingDensity;
        const int count = std::max(
            MinRingSamples,
            static_cast<int>(std::lround(density * around * std::min(1.0, std::sqrt(share / TailShare)))));
        // The solid angle a sample stands for: its share over the density there.
        const float lod = lodOf(share / count / LightDensity(a2, angle));
        const double z = std::cos(angle);
        const double r = std::sin(angle);
        const double turn = std::fmod(ring * RingTurn, 1.0);
        for (int j = 0; j < count; ++j) {
            const double phi = 2.0 * pi * (j + turn) / count;
            samples.push_back({static_cast<float>(r * std::cos(phi)), static_cast<float>(r * std::sin(phi)),
                               static_cast<float>(z * share / count), lod});
        }
        inner = outer;
    }

    double total = 0.0;
    for (const prefilter_sample& sample : samples)
        total += sample.weight;
    for (prefilter_sample& sample : samples)
        sample.weight = static_cast<float>(sample.weight / total);
    return samples;
}
