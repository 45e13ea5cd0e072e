#include "image_strip.h"

namespace qvsdk::ui {

bool image_strip::load(const image_stream& stream)
{
    if (image.is_loaded())
        return true;
    if (stream.frames == 0 || !image.load_image(stream))
        return false;
    const _vec2<int> whole = image.get_size();
    frames = stream.frames;
    size = {whole.x, static_cast<int>(static_cast<std::uint32_t>(whole.y) / frames)};
    return true;
}

void image_strip::unload()
{
    image.unload();
    size = {0, 0};
    frames = 0;
}

ivec4 image_strip::frame_source(std::uint32_t row) const
{
    // Callers choose rows within the strip; the clamp keeps a wrong choice
    // inside the image.
    if (frames > 0 && row >= frames)
        row = frames - 1;
    return {0, static_cast<int>(row) * size.y, size.x, size.y};
}

}  // namespace qvsdk::ui
