#pragma once

#include <cstdint>

namespace qvsdk::ui {

// An encoded image built into the program: the value of every style key that
// ends in "_image". Its frames are equal-height states stacked vertically; its
// logical size is the pixel size divided by the scale. The bytes are never
// copied or freed through it.
struct image_stream {
    const unsigned char* data;
    std::uint64_t size;
    std::uint32_t frames;
    float scale;
};

static_assert(sizeof(image_stream) == 24);

}  // namespace qvsdk::ui
