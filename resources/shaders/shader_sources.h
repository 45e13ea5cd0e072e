#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The renderer's shading programs and OpenCL kernels, built into the program.
// Every text returned here is followed by a zero character, so its data()
// may be handed to compilers that read up to the terminator.
class ShaderSources {
public:
    static constexpr std::size_t tableSize = 24;
    using table = std::array<std::string_view, tableSize>;

    // The renderer's source table, indexed as the renderer builds its programs:
    // vertex and fragment texts in pairs (0 to 11), then the OpenCL source with
    // its define for 32, 16 and 8 bits (12 to 17), then the kernel names.
    static const table& Table();

    // One embedded file by its name, e.g. "model.frag"; empty when unknown.
    static std::string_view Find(std::string_view fileName);
};
