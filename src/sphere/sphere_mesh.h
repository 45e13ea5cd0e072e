#pragma once

#include <cstddef>
#include <vector>

#include "src/renderer/render_records.h"

// The sphere mesh built into the plug-in: 32,000 triangles of three vertices of
// their own, each triangle's indices counter-clockwise seen from outside.
constexpr unsigned sphereMeshVertexCount = 96000;
constexpr unsigned sphereMeshIndexCount = 96000;

struct SphereMesh {
    std::vector<model_vertex> vertices;
    std::vector<unsigned> indices;
};

// Inflates both embedded streams. Raises qv_exception when either is damaged or
// does not fill its buffer exactly.
SphereMesh InflateSphereMesh();

// Inflates `size` bytes of zlib stream into exactly `outputSize` bytes at `output`;
// raises qv_exception otherwise.
void InflateMeshStream(const unsigned char* stream, std::size_t size, void* output,
                       std::size_t outputSize);
