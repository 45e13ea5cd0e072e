#pragma once

#include <cstdint>
#include <vector>

// One picture of an icon: 8-bit RGBA pixels with straight alpha, rows top to
// bottom; at most 256 pixels a side.
struct icon_image {
    int size;
    std::vector<std::uint8_t> rgba;
};

// An icon file holding every picture as a 32-bit bitmap with its mask.
std::vector<std::uint8_t> encode_icon_file(const std::vector<icon_image>& images);
