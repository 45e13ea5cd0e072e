// Reads any bytes as a DDS file. A file the reader takes must describe levels
// that lie inside the input, one after another from the header on, each the
// size its sides and layers give; one it refuses must say why.

#include "src/renderer/dds_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    DdsFile file;
    const char* refused = ReadDdsFile(input, size, file);
    if (refused) {
        require(*refused != '\0');
        return 0;
    }
    require(!file.levels.empty());
    require(file.width > 0 && file.height > 0 && file.layers >= 1);
    std::uint64_t next = 128;
    int width = file.width;
    int height = file.height;
    volatile std::uint8_t sum = 0;
    for (const DdsLevel& level : file.levels) {
        require(level.offset == next && level.width == width && level.height == height);
        const std::uint64_t blocks = std::uint64_t(std::max((width + 3) / 4, 1)) * std::max((height + 3) / 4, 1);
        require(level.bytes == blocks * file.blockBytes * file.layers);
        require(level.bytes <= size && level.offset <= size - level.bytes);
        // Touch the level's first and last byte: the sanitizer sees a read outside.
        sum = static_cast<std::uint8_t>(sum + input[level.offset] + input[level.offset + level.bytes - 1]);
        next = level.offset + level.bytes;
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    return 0;
}
