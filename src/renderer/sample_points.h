#pragma once

#include <vector>

// The importance-sample table of the prefilter: 24 rows of 512 RGBA texels,
// each a GGX half vector in tangent space (sin t cos p, sin t sin p, cos t, 0)
// at the Hammersley point of its sample. Four blocks of six rows with rising
// roughness; rows 12 to 23 have z rescaled so each row's smallest z is 0.
constexpr int SamplePointsWidth = 512;
constexpr int SamplePointsHeight = 24;

std::vector<float> ImportanceSamplePoints();
