// The banner decoded by the toolkit's bitmap. Built by each module with the
// native layer whose pixel order it follows.

#include <cstddef>
#include <cstring>

#include "banner_image.h"
#include "qvsdk/ui/bitmap.h"
#include "qvsdk/ui/native_channel_order.h"

extern const unsigned char banner_image[];
extern const std::size_t banner_image_size;

bool DecodeBanner(std::unique_ptr<std::uint8_t[]>& pixels, std::int32_t& width, std::int32_t& stateHeight)
{
    qvsdk::ui::bitmap image;
    if (!image.load_image(banner_image, banner_image_size, 1.0f))
        return false;
    const qvsdk::ui::bitmap_data locked = image.lock();
    // The size is the decoded one, and rows are read by the decoder's pitch,
    // which may pad them; only what the pitch and byte size cover is read.
    const std::size_t columns = locked.size.x > 0 ? static_cast<std::size_t>(locked.size.x) : 0;
    const std::size_t rows = locked.size.y > 0 ? static_cast<std::size_t>(locked.size.y) : 0;
    const std::size_t rowBytes = columns * 4;
    const bool readable = locked.pixels && locked.bits_per_pixel == 32 && rows >= 2 && columns > 0 &&
                          locked.pitch >= 0 && static_cast<std::size_t>(locked.pitch) >= rowBytes &&
                          locked.byte_size >= static_cast<std::size_t>(locked.pitch) * (rows - 1) + rowBytes;
    if (readable) {
        pixels = std::make_unique<std::uint8_t[]>(rowBytes * rows);
        for (std::size_t y = 0; y < rows; ++y) {
            const std::uint8_t* in = locked.pixels + y * static_cast<std::size_t>(locked.pitch);
            std::uint8_t* out = pixels.get() + y * rowBytes;
            std::memcpy(out, in, rowBytes);
            if (!qvsdk::ui::native_bitmap_bgra) {
                for (std::size_t x = 0; x < rowBytes; x += 4)
                    std::swap(out[x], out[x + 2]);
            }
        }
        width = static_cast<std::int32_t>(columns);
        stateHeight = static_cast<std::int32_t>(rows / 2);
    }
    image.unlock(locked);
    return readable;
}
