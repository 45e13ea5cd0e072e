/*
 * Looks up embedded shader and kernel texts by file name and arranges them in the fixed order the
 * renderer indexes. Find searches a small array that pairs each name with its bytes and size;
 * Table fills its entries from Find on the first call and keeps them. The views point at the
 * embedded bytes or at string literals, so no text is copied and they stay valid while the program
 * runs.
 */
#include "shader_sources.h"

#include <iterator>

extern const unsigned char qv_shader_fullscreen_vert[];
extern const std::size_t qv_shader_fullscreen_vert_size;
extern const unsigned char qv_shader_copy_frag[];
extern const std::size_t qv_shader_copy_frag_size;
extern const unsigned char qv_shader_bump_frag[];
extern const std::size_t qv_shader_bump_frag_size;
extern const unsigned char qv_shader_cube_frag[];
extern const std::size_t qv_shader_cube_frag_size;
extern const unsigned char qv_shader_prefilter_frag[];
extern const std::size_t qv_shader_prefilter_frag_size;
extern const unsigned char qv_shader_cube_level_frag[];
extern const std::size_t qv_shader_cube_level_frag_size;
extern const unsigned char qv_shader_model_vert[];
extern const std::size_t qv_shader_model_vert_size;
extern const unsigned char qv_shader_model_frag[];
extern const std::size_t qv_shader_model_frag_size;
extern const unsigned char qv_shader_pixel_transfer_cl[];
extern const std::size_t qv_shader_pixel_transfer_cl_size;

namespace {

struct embedded_file {
    std::string_view name;
    const unsigned char* data;
    // A reference, so the size is read when Find runs and not when the array is set up;
    // initialization order between source files does not matter.
    const std::size_t& size;
};

const embedded_file embeddedFiles[] = {
    {"fullscreen.vert", qv_shader_fullscreen_vert, qv_shader_fullscreen_vert_size},
    {"copy.frag", qv_shader_copy_frag, qv_shader_copy_frag_size},
    {"bump.frag", qv_shader_bump_frag, qv_shader_bump_frag_size},
    {"cube.frag", qv_shader_cube_frag, qv_shader_cube_frag_size},
    {"prefilter.frag", qv_shader_prefilter_frag, qv_shader_prefilter_frag_size},
    {"cube_level.frag", qv_shader_cube_level_frag, qv_shader_cube_level_frag_size},
    {"model.vert", qv_shader_model_vert, qv_shader_model_vert_size},
    {"model.frag", qv_shader_model_frag, qv_shader_model_frag_size},
    {"pixel_transfer.cl", qv_shader_pixel_transfer_cl, qv_shader_pixel_transfer_cl_size},
};

constexpr std::size_t embeddedCount = std::size(embeddedFiles);

} // namespace

std::string_view ShaderSources::Find(std::string_view fileName)
{
    for (std::size_t i = 0; i < embeddedCount; ++i) {
        if (embeddedFiles[i].name == fileName)
            // The embedding leaves a zero after each file's bytes.
            return {reinterpret_cast<const char*>(embeddedFiles[i].data), embeddedFiles[i].size};
    }
    return {};
}

const ShaderSources::table& ShaderSources::Table()
{
    // Initialization of a local static runs once, even when several threads make the first call
    // together.
    static const table entries = [] {
        const std::string_view fullScreen = Find("fullscreen.vert");
        const std::string_view kernels = Find("pixel_transfer.cl");
        // The position is the index, so entries must not be reordered. Six programs fill 0 to 11,
        // five of them sharing fullScreen; three kernel builds fill 12 to 17, and the names fill
        // 18 to 23, which makes up the tableSize of 24.
        return table{
            fullScreen, Find("copy.frag"),
            fullScreen, Find("bump.frag"),
            fullScreen, Find("cube.frag"),
            fullScreen, Find("prefilter.frag"),
            fullScreen, Find("cube_level.frag"),
            Find("model.vert"), Find("model.frag"),
            kernels, "OUTPUT_BPC 32",
            kernels, "OUTPUT_BPC 16",
            kernels, "OUTPUT_BPC 8",
            "input", "input", "input",
            "output", "output", "output",
        };
    }();
    return entries;
}
