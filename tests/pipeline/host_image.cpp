/*
 * Holds test pixels in one byte buffer and converts channels between their stored form and
 * doubles. Get and Set both find a pixel through Offset and choose the channel type by its byte
 * count, while View lends the same buffer out as a layer. The padding pattern is laid down once at
 * construction, so PaddingUntouched can later tell whether anything wrote past a row's pixels.
 */
#include "tests/pipeline/host_image.h"

#include <cstring>

// The buffer starts as PaddingByte throughout, then Fill zeroes the pixels alone. Since bytes is
// sized from rowBytes, rowBytes must stay declared before it. Three pixels at 2 bytes a channel
// with 8 bytes of padding give rows of 3 * 4 * 2 + 8 = 32 bytes.
HostImage::HostImage(int width, int height, std::uint8_t bytesPerChannel, int paddingBytes)
    : width(width),
      height(height),
      bytesPerChannel(bytesPerChannel),
      rowBytes(width * 4 * bytesPerChannel + paddingBytes),
      bytes(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height), PaddingByte)
{
    Fill({0, 0, 0, 0});
}

layer HostImage::View()
{
    layer view;
    view.rowBytes = rowBytes;
    view.bytesPerChannel = bytesPerChannel;
    view.width = width;
    view.height = height;
    // Points into bytes without a copy, so the view must not outlive the image.
    view.pixels = bytes.data();
    return view;
}

std::size_t HostImage::Offset(int x, int y) const
{
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes) +
           static_cast<std::size_t>(x) * 4 * bytesPerChannel;
}

HostImage::argb HostImage::Get(int x, int y) const
{
    const std::uint8_t* pixel = bytes.data() + Offset(x, y);
    argb value{};
    for (std::size_t c = 0; c < 4; ++c) {
        const std::uint8_t* channel = pixel + c * bytesPerChannel;
        if (bytesPerChannel == 4) {
            float f = 0;
            // Copied rather than cast, because an odd padding size can leave a row's channels
            // unaligned.
            std::memcpy(&f, channel, 4);
            value[c] = f;
        } else if (bytesPerChannel == 2) {
            std::uint16_t v = 0;
            std::memcpy(&v, channel, 2);
            value[c] = v;
        } else {
            value[c] = *channel;
        }
    }
    return value;
}

void HostImage::Set(int x, int y, const argb& value)
{
    std::uint8_t* pixel = bytes.data() + Offset(x, y);
    for (std::size_t c = 0; c < 4; ++c) {
        std::uint8_t* channel = pixel + c * bytesPerChannel;
        if (bytesPerChannel == 4) {
            const auto f = static_cast<float>(value[c]);
            std::memcpy(channel, &f, 4);
        } else if (bytesPerChannel == 2) {
            // The cast drops the fraction and does not clamp, so the value must already fit the
            // channel type.
            const auto v = static_cast<std::uint16_t>(value[c]);
            std::memcpy(channel, &v, 2);
        } else {
            *channel = static_cast<std::uint8_t>(value[c]);
        }
    }
}

void HostImage::Fill(const argb& value)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            Set(x, y, value);
    }
}

bool HostImage::PaddingUntouched() const
{
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * 4 * bytesPerChannel;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes);
        for (std::size_t i = pixelBytes; i < static_cast<std::size_t>(rowBytes); ++i) {
            if (bytes[row + i] != PaddingByte)
                return false;
        }
    }
    return true;
}

double FullChannel(std::uint8_t bytesPerChannel)
{
    return bytesPerChannel == 4 ? 1.0 : bytesPerChannel == 2 ? 32767.0 : 255.0;
}
