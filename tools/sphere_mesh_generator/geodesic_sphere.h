#pragma once

#include <cstdint>
#include <vector>

// The unit geodesic sphere built into the plug-in. Only IEEE arithmetic and square
// roots go into it, so every build of the generator writes the same bytes.

namespace sphere_mesh {

constexpr int subdivisions = 40;
constexpr int face_count = 20;
constexpr int triangle_count = face_count * subdivisions * subdivisions;
constexpr int vertex_count = triangle_count * 3;

// The layout the renderer's vertex record expects: position, texture
// coordinates, normal, tangent with the handedness in w.
struct vertex {
    float position[4];
    float tex_coords[4];
    float normal[4];
    float tangent[4];
};
static_assert(sizeof(vertex) == 64);

struct mesh {
    std::vector<vertex> vertices;
    std::vector<std::uint32_t> indices;
};

mesh make_geodesic_sphere();

}  // namespace sphere_mesh
