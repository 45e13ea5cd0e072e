#pragma once

// DDS files the tests build themselves, block by block.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dds_test_files {

inline void Put(std::vector<std::uint8_t>& file, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A DXT1 file of `width` by `height` with `levels` levels, each one solid
// colour of its own: red 5 bits of level * 5, green 6 bits of 63 - level * 9,
// blue full (the level counted modulo 7). Sides halve down to 1 as the format
// defines them, rounding down: 36, 18, 9, 4, 2, 1.
inline std::vector<std::uint8_t> SolidChain(std::uint32_t width, std::uint32_t height, std::uint32_t levels)
{
    std::vector<std::uint8_t> file(128, 0);
    std::memcpy(file.data(), "DDS ", 4);
    Put(file, 4, 124);
    Put(file, 8, 0x1 | 0x1000 | 0x20000);
    Put(file, 12, height);
    Put(file, 16, width);
    Put(file, 28, levels);
    Put(file, 76, 32);
    Put(file, 80, 0x4);
    std::memcpy(file.data() + 84, "DXT1", 4);
    std::uint32_t w = width;
    std::uint32_t h = height;
    for (std::uint32_t level = 0; level < levels; ++level, w = std::max(w / 2, 1u), h = std::max(h / 2, 1u)) {
        // Colour 0 = colour 1 (RGB 565) and every index 0.
        const std::uint32_t shade = level % 7;
        const auto colour = static_cast<std::uint16_t>((shade * 5) << 11 | (63 - shade * 9) << 5 | 31);
        const std::uint32_t blocks = std::max((w + 3) / 4, 1u) * std::max((h + 3) / 4, 1u);
        for (std::uint32_t b = 0; b < blocks; ++b) {
            const std::uint8_t block[8] = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                                           static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                                           0, 0, 0, 0};
            file.insert(file.end(), block, block + 8);
        }
    }
    return file;
}

inline std::vector<std::uint8_t> SolidChain(std::uint32_t side, std::uint32_t levels)
{
    return SolidChain(side, side, levels);
}

}  // namespace dds_test_files
