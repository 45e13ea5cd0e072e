// Writes the sphere mesh that the plug-in carries as two zlib streams:
//   sphere_mesh_generator <vertex-stream> <index-stream>

#include "geodesic_sphere.h"

#include <zlib.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

namespace {

// Closes the file on the path where writing fell short. After a full write, release() hands the
// file to the explicit fclose, whose result can be checked, and it is not closed twice. A null
// pointer from a failed fopen never reaches this.
struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool write_compressed(const char* path, const void* data, std::size_t size)
{
    // The worst-case size, so one compress2 call has room enough. That call then replaces it with
    // the actual length, which is why the write below uses this variable and not the buffer's
    // size.
    uLongf compressed_size = compressBound(uLong(size));
    std::vector<Bytef> compressed(compressed_size);
    if (compress2(compressed.data(), &compressed_size, static_cast<const Bytef*>(data), uLong(size),
                  Z_BEST_COMPRESSION) != Z_OK) {
        std::fprintf(stderr, "sphere_mesh_generator: compression failed for %s\n", path);
        return false;
    }

    std::unique_ptr<std::FILE, file_closer> file(std::fopen(path, "wb"));
    const bool written = file && std::fwrite(compressed.data(), 1, compressed_size, file.get()) == compressed_size;
    // Closing flushes: a full disk shows up here, not as a short file later.
    if (!written || std::fclose(file.release()) != 0) {
        std::fprintf(stderr, "sphere_mesh_generator: cannot write %s\n", path);
        std::remove(path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: sphere_mesh_generator <vertex-stream> <index-stream>\n");
        return 2;
    }
    try {
        const sphere_mesh::mesh mesh = sphere_mesh::make_geodesic_sphere();
        // Triangles share no vertices, so both counts are the same: 20 * 40 * 40 = 32000
        // triangles, 96000 entries each.
        if (mesh.vertices.size() != sphere_mesh::vertex_count || mesh.indices.size() != sphere_mesh::vertex_count) {
            std::fprintf(stderr, "sphere_mesh_generator: unexpected mesh size\n");
            return 1;
        }
        // Both targets are little-endian, the byte order the renderer uploads.
        const bool ok =
            write_compressed(argv[1], mesh.vertices.data(), mesh.vertices.size() * sizeof(sphere_mesh::vertex)) &&
            write_compressed(argv[2], mesh.indices.data(), mesh.indices.size() * sizeof(std::uint32_t));
        // If the vertex stream fails, the index stream is not attempted.
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sphere_mesh_generator: %s\n", e.what());
        return 1;
    }
}
