/*
 * Checks a host image's layout and derives its pixel size, kernel index and total byte count,
 * raising before a bad layout can reach a buffer.
 */
#include "src/renderer/host_pixels.h"

#include <stdexcept>

#include "src/renderer/buffer_size.h"

std::int64_t HostPixelBytes(std::uint8_t bytesPerChannel)
{
    if (bytesPerChannel != 1 && bytesPerChannel != 2 && bytesPerChannel != 4)
        throw std::runtime_error("unsupported bytes per channel");
    return 4 * static_cast<std::int64_t>(bytesPerChannel);
}

std::size_t KernelDepthIndex(std::uint8_t bytesPerChannel)
{
    // Does no check of its own: anything but 4 or 2 gives index 2.
    return bytesPerChannel == 4 ? 0 : bytesPerChannel == 2 ? 1 : 2;
}

std::uint64_t HostBufferBytes(const layer& image, std::uint8_t bytesPerChannel, std::uint64_t limit)
{
    const std::int64_t pixelBytes = HostPixelBytes(bytesPerChannel);
    // At 2 bytes per channel a pixel takes 8 bytes, so a row of 100 pixels needs rowBytes of 800
    // or more; padding beyond that is accepted.
    if (image.width <= 0 || image.height <= 0 || image.rowBytes < image.width * pixelBytes)
        throw std::runtime_error("pixel buffer is smaller than its pixels");
    return CheckedBufferSize({image.rowBytes, image.height}, limit);
}
