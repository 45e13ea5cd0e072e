#pragma once

#include <vector>

// One light direction of a prefiltered level in the frame of the texel's
// normal, (x, y) with z the positive rest of a unit vector; its weight in the
// level's average (the weights of a level add up to 1); and the source cube
// level it reads, whose texels cover about the solid angle it stands for.
struct prefilter_sample {
    float x, y, weight, lod;
};

// The length of the prefilter program's array of samples, maxSamples in prefilter.frag.
constexpr int MaxPrefilterSamples = 128;

// The samples of a level of GGX roughness `roughness` whose faces are
// `levelSize` texels, read from a source cube of `sourceSize` texels with its
// box-filtered levels, the view taken along the normal: the lobe in rings
// around the normal, each ring's cells about as long as wide, weighted by
// their share of the lobe and their cosine with the normal. The cone narrower
// than a texel of the level is one sample: the level cannot show more of it.
std::vector<prefilter_sample> PrefilterSamples(double roughness, int levelSize, int sourceSize);
