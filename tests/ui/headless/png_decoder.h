#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvsdk::ui::headless {

// 8-bit RGBA with straight alpha, rows top to bottom.
struct decoded_png {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// False for anything that is not a PNG this decoder reads.
bool decode_png(const std::uint8_t* bytes, std::size_t size, decoded_png& image);

}  // namespace qvsdk::ui::headless
