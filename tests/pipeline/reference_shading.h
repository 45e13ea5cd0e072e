#pragma once

#include <functional>
#include <vector>

#include "src/renderer/render_records.h"
#include "tests/pipeline/quad_scene.h"

// A reference of the sphere's shading in double precision on the CPU, written
// from the shading formulas, for comparing the GPU's pixels with. It covers
// what the test scenes use: front faces under an identity model matrix with
// the tangent (1, 0, 0), no diffuse, glossiness or illumination map, normal
// maps in planar XY coordinates, and the environment.

struct rgba_d {
    double r, g, b, a;
};

struct reference_scene {
    material_properties material;
    std::vector<light_properties> lights;
    vec3d eye{0.0, 0.0, 3.0};
    // The normal map's texel (0 to 1 per channel) at texture coordinates (u, v),
    // read where the material has a bump texture.
    std::function<vec3d(double u, double v)> normalMap;
    // The environment cube in a direction (not normalised) at a level, read
    // where the material has an environment texture.
    std::function<rgba_d(const vec3d& direction, double level)> environment;
};

// The premultiplied colour the shading writes for a front-facing fragment at
// world position `position` with the interpolated normal `normal`.
rgba_d ShadeFragment(const reference_scene& scene, const vec3d& position, const vec3d& normal);
