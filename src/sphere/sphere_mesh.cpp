#include "src/sphere/sphere_mesh.h"

#include <zlib.h>

#include <limits>

#include "qvsdk/utils/qv_assert.h"
#include "qvsdk/utils/qv_exception.h"
#include "resources/mesh/sphere_mesh_data.h"

void InflateMeshStream(const unsigned char* stream, std::size_t size, void* output,
                       std::size_t outputSize)
{
    if (size > std::numeric_limits<uLong>::max() || outputSize > std::numeric_limits<uLongf>::max())
        throw qv_exception("failed to inflate the sphere mesh");

    // The stream's own length, never a count fixed elsewhere: the data is
    // regenerated at build time and its compressed size may change.
    uLongf inflatedSize = static_cast<uLongf>(outputSize);
    const int uncompressRet = uncompress(static_cast<Bytef*>(output), &inflatedSize,
                                         stream, static_cast<uLong>(size));
    QV_ASSERT(uncompressRet == Z_OK);
    // Builds without assertions, and a stream that inflates short, would otherwise
    // upload a mesh partly left at zero.
    if (uncompressRet != Z_OK || inflatedSize != outputSize)
        throw qv_exception("failed to inflate the sphere mesh");
}

SphereMesh InflateSphereMesh()
{
    SphereMesh mesh;
    mesh.vertices.resize(sphereMeshVertexCount);
    InflateMeshStream(sphere_mesh_vertices, sphere_mesh_vertices_size, mesh.vertices.data(),
                      mesh.vertices.size() * sizeof(model_vertex));
    mesh.indices.resize(sphereMeshIndexCount);
    InflateMeshStream(sphere_mesh_indices, sphere_mesh_indices_size, mesh.indices.data(),
                      mesh.indices.size() * sizeof(unsigned));
    return mesh;
}
