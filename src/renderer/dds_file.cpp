#include "src/renderer/dds_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t HeaderBytes = 128;  // the magic and the 124-byte header

constexpr std::uint32_t CapsFlag = 0x1;
constexpr std::uint32_t PixelFormatFlag = 0x1000;
constexpr std::uint32_t MipCountFlag = 0x20000;
constexpr std::uint32_t FourCcFlag = 0x4;
constexpr std::uint32_t VolumeCaps = 0x200000;

std::uint32_t Field(const std::uint8_t* data, std::size_t offset)
{
    return std::uint32_t{data[offset]} | std::uint32_t{data[offset + 1]} << 8 |
           std::uint32_t{data[offset + 2]} << 16 | std::uint32_t{data[offset + 3]} << 24;
}

// Levels until both sides are 1, each side halving down to 1 as the format
// defines it.
std::uint32_t FullChainLength(std::uint32_t width, std::uint32_t height)
{
    std::uint32_t levels = 1;
    for (; width > 1 || height > 1; ++levels) {
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
    }
    return levels;
}

}  // namespace

const char* ReadDdsFile(const std::uint8_t* data, std::uint64_t size, DdsFile& file)
{
    if (!data || size < HeaderBytes)
        return "shorter than a header";
    if (std::memcmp(data, "DDS ", 4) != 0)
        return "not a DDS file";
    if (Field(data, 4) != 124)
        return "header size is not 124";
    const std::uint32_t flags = Field(data, 8);
    if ((flags & CapsFlag) == 0 || (flags & PixelFormatFlag) == 0)
        return "header flags lack caps or pixel format";
    if ((Field(data, 80) & FourCcFlag) == 0)
        return "pixel format has no four-character code";

    const std::uint8_t* code = data + 84;
    if (std::memcmp(code, "DXT1", 4) == 0) {
        file.format = DdsFormat::dxt1;
        file.blockBytes = 8;
    } else if (std::memcmp(code, "DXT3", 4) == 0) {
        file.format = DdsFormat::dxt3;
        file.blockBytes = 16;
    } else if (std::memcmp(code, "DXT5", 4) == 0) {
        file.format = DdsFormat::dxt5;
        file.blockBytes = 16;
    } else {
        return "four-character code is not DXT1, DXT3 or DXT5";
    }

    const std::uint32_t height = Field(data, 12);
    const std::uint32_t width = Field(data, 16);
    if (width == 0 || height == 0 || width > DdsMaxSide || height > DdsMaxSide)
        return "width or height is 0 or too large";
    file.width = static_cast<int>(width);
    file.height = static_cast<int>(height);

    // The depth counts slices only in a volume; a flat file's depth field is
    // not a layer count, whatever it says.
    file.depth = Field(data, 24);
    file.array = (Field(data, 112) & VolumeCaps) != 0 && file.depth != 0;
    file.layers = file.array ? file.depth : 1;
    if (file.layers > DdsMaxSide)
        return "depth is too large";

    std::uint32_t levelCount = 1;
    if (flags & MipCountFlag)
        levelCount = std::max(Field(data, 28), 1u);  // writers put 0 for a lone level
    if (levelCount > FullChainLength(width, height))
        return "more mip levels than the sides allow";

    file.levels.clear();
    std::uint64_t offset = HeaderBytes;
    std::uint32_t w = width;
    std::uint32_t h = height;
    for (std::uint32_t i = 0; i < levelCount; ++i) {
        // At most 16384 by 16384 blocks of 16 bytes times 65536 layers: 2^48.
        const std::uint64_t blocks = std::uint64_t{std::max((w + 3) / 4, 1u)} * std::max((h + 3) / 4, 1u);
        const std::uint64_t bytes = blocks * file.blockBytes * file.layers;
        if (bytes > size - offset)
            return "the file ends before its last level";
        file.levels.push_back({offset, bytes, static_cast<int>(w), static_cast<int>(h)});
        offset += bytes;
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    return nullptr;
}
