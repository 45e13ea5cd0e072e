#pragma once

#include <cstddef>

// The unit geodesic sphere as two zlib streams: 96,000 vertex records of 64 bytes
// (position, texture coordinates, normal, tangent with handedness) and 96,000
// unsigned 32-bit indices, three per triangle, counter-clockwise seen from outside.

extern const unsigned char sphere_mesh_vertices[];
extern const std::size_t sphere_mesh_vertices_size;

extern const unsigned char sphere_mesh_indices[];
extern const std::size_t sphere_mesh_indices_size;
