/*
 * Reads a PNG from memory through libpng's simplified API into RGBA bytes, filling image only
 * after the whole picture has been read.
 */
#include <cstring>

#include <png.h>

#include "png_decoder.h"

namespace qvsdk::ui::headless {

bool decode_png(const std::uint8_t* bytes, std::size_t size, decoded_png& image)
{
    png_image reader;
    std::memset(&reader, 0, sizeof reader);
    reader.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&reader, bytes, size) == 0)
        return false;
    // Set before PNG_IMAGE_SIZE, which works out the buffer size from the format.
    reader.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(reader));
    if (png_image_finish_read(&reader, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&reader);
        return false;
    }
    image.width = static_cast<int>(reader.width);
    image.height = static_cast<int>(reader.height);
    image.rgba = std::move(pixels);
    return true;
}

}  // namespace qvsdk::ui::headless
