/*
 * Converts between the host's float images and the pixel buffers lent to an effect at 8, 16 or 32
 * bits per channel. MakeWorld sizes a zeroed buffer through MakeEmptyWorld and stores each kept
 * pixel channel by channel; ReadWorld goes the other way into a new image. Both step through rows
 * by rowbytes, so padding is never taken for pixels, and both keep the channel order as it is.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host_bridge.h"

namespace headless {

namespace {

// Bytes for four channels; any depth other than 16 or 32 counts as 8 bits.
std::int32_t PixelBytes(std::int16_t bitDepth)
{
    return bitDepth == 32 ? 16 : bitDepth == 16 ? 8 : 4;
}

void StoreChannel(std::uint8_t* at, std::int16_t bitDepth, float value)
{
    // Floats are stored unclamped, so values below 0 or above 1 survive. Copying with memcpy puts
    // no alignment demand on the row, whatever its padding.
    if (bitDepth == 32) {
        std::memcpy(at, &value, sizeof value);
    } else if (bitDepth == 16) {
        // Full scale is 32768, not 65535: 1.0 is stored as 32768 and 0.5 as 16384. Clamping first
        // keeps the rounded value within the 16-bit type.
        const auto v = static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 32768.0f));
        std::memcpy(at, &v, sizeof v);
    } else {
        *at = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    }
}

float LoadChannel(const std::uint8_t* at, std::int16_t bitDepth)
{
    if (bitDepth == 32) {
        float v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    if (bitDepth == 16) {
        std::uint16_t v;
        std::memcpy(&v, at, sizeof v);
        // The inverse of the scale in StoreChannel; a stored value above 32768 reads as more than
        // 1.
        return v / 32768.0f;
    }
    return *at / 255.0f;
}

}  // namespace

std::unique_ptr<LentWorlds::World> MakeEmptyWorld(std::int32_t width, std::int32_t height,
                                                  std::int16_t bitDepth, std::int32_t rowPadding)
{
    auto world = std::make_unique<LentWorlds::World>();
    world->world.width = width;
    world->world.height = height;
    // Three 8-bit pixels with a padding of 4 give rows of 3 * 4 + 4 = 16 bytes.
    world->world.rowbytes = width * PixelBytes(bitDepth) + rowPadding;
    world->bytes.assign(static_cast<std::size_t>(world->world.rowbytes) * std::max(height, 0), 0);
    // An empty world carries a null pointer, which ReadWorld takes as no image.
    world->world.data = world->bytes.empty() ? nullptr : world->bytes.data();
    return world;
}

// Downsampling keeps every n-th pixel, as a host's draft resolution does.
std::unique_ptr<LentWorlds::World> MakeWorld(const HostImage& image, std::int32_t downsampleX,
                                             std::int32_t downsampleY, std::int16_t bitDepth,
                                             std::int32_t rowPadding)
{
    // Rounding up keeps the last partial step: 5 pixels at a factor of 2 give 3, read from columns
    // 0, 2 and 4, so the source index stays inside the image. Both factors must be at least 1.
    const std::int32_t width = (image.width + downsampleX - 1) / downsampleX;
    const std::int32_t height = (image.height + downsampleY - 1) / downsampleY;
    auto world = MakeEmptyWorld(width, height, bitDepth, rowPadding);
    const std::int32_t channelBytes = PixelBytes(bitDepth) / 4;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = world->bytes.data() + static_cast<std::size_t>(y) * world->world.rowbytes;
        for (std::int32_t x = 0; x < width; ++x) {
            const float* source = image.Pixel(x * downsampleX, y * downsampleY);
            for (int c = 0; c < 4; ++c)
                StoreChannel(row + (x * 4 + c) * channelBytes, bitDepth, source[c]);
        }
    }
    return world;
}

HostImage ReadWorld(const PF_EffectWorld& world, std::int16_t bitDepth)
{
    HostImage image;
    // A world without data or area gives a default-constructed image and not an error.
    if (!world.data || world.width <= 0 || world.height <= 0)
        return image;
    image.width = world.width;
    image.height = world.height;
    image.argb.resize(static_cast<std::size_t>(world.width) * world.height * 4);
    const std::int32_t channelBytes = PixelBytes(bitDepth) / 4;
    for (std::int32_t y = 0; y < world.height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(world.data) +
                          static_cast<std::size_t>(y) * world.rowbytes;
        for (std::int32_t x = 0; x < world.width; ++x) {
            float* target = image.Pixel(x, y);
            for (int c = 0; c < 4; ++c)
                target[c] = LoadChannel(row + (x * 4 + c) * channelBytes, bitDepth);
        }
    }
    return image;
}

}  // namespace headless
