#pragma once

#include <cstdint>

#include "qvsdk/ui/bitmap.h"
#include "qvsdk/ui/image_stream.h"
#include "qvsdk/utils/vector_math.h"

namespace qvsdk::ui {

// A theme image whose frames are equal-height states stacked vertically.
// Decoded once; a stream without data or without frames is not loadable, so
// a frame is never cut from an image that has none.
class image_strip {
public:
    // Decodes the stream unless an image is already loaded. True when one is
    // loaded afterwards.
    bool load(const image_stream& stream);
    void unload();
    bool is_loaded() const { return image.is_loaded(); }

    // The strip's width and the height of one frame; zero when not loaded.
    _vec2<int> frame_size() const { return size; }
    // The frame count the strip was decoded with; zero when not loaded.
    std::uint32_t frame_count() const { return frames; }
    // The source rectangle of a frame row.
    ivec4 frame_source(std::uint32_t row) const;

    const bitmap& get_bitmap() const { return image; }

private:
    bitmap image;
    _vec2<int> size{0, 0};
    std::uint32_t frames = 0;
};

}  // namespace qvsdk::ui
