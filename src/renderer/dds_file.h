#pragma once

#include <cstdint>
#include <vector>

// The layout of a DirectDraw Surface file with DXT1, DXT3 or DXT5 blocks, read
// from its bytes without trusting any size, count or position it claims: every
// level it describes lies inside the bytes given. No OpenGL here.

enum class DdsFormat { dxt1, dxt3, dxt5 };

struct DdsLevel {
    std::uint64_t offset = 0;  // from the start of the file
    std::uint64_t bytes = 0;   // every layer of the level
    int width = 0;
    int height = 0;
};

struct DdsFile {
    DdsFormat format = DdsFormat::dxt1;
    unsigned blockBytes = 0;  // 8 for DXT1, 16 for DXT3 and DXT5
    int width = 0;
    int height = 0;
    std::uint32_t depth = 0;  // the header's depth field as written
    bool array = false;       // a volume with a depth: one texture layer per slice
    std::uint32_t layers = 1;
    std::vector<DdsLevel> levels;  // largest first
};

// Sides and layers above this are refused: no graphics context takes them,
// and with them every level size stays far inside 64 bits.
constexpr std::uint32_t DdsMaxSide = 65536;

// Reads the header at `data` (`size` bytes). Returns nullptr and fills `file`
// when the file is one this reader takes, else a short reason and leaves
// `file` unspecified.
const char* ReadDdsFile(const std::uint8_t* data, std::uint64_t size, DdsFile& file);
