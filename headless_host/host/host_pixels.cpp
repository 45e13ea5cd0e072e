/*
 * Converts between the host's float images and the pixel buffers a plug-in reads and writes, with
 * four channels a pixel. MakeWorld fills a buffer from an image and MakeEmptyWorld makes a zeroed
 * one. After a render, TakePixels moves the bytes out unchanged, while ReadWorld turns them into
 * floats; ReadPixels does the same for bytes already taken. Rows are found through rowbytes, which
 * may include padding.
 */
#include <algorithm>
#include <cstring>

#include "host_bridge.h"
#include "sample_rounding.h"

namespace headless {

namespace {

std::int32_t PixelBytes(std::int16_t bitDepth)
{
    // Four channels of 4, 2 or 1 bytes. A depth other than 32 or 16 counts as 8.
    return bitDepth == 32 ? 16 : bitDepth == 16 ? 8 : 4;
}

// One row of floats into the render's depth, every `step`-th pixel. Padded
// rows may leave samples unaligned, hence the copies.
template <typename Sample>
void StoreRow(const float* source, std::int32_t width, std::int32_t step, float full, std::uint8_t* target)
{
    // With a step of 2, target pixels 0, 1 and 2 come from source pixels 0, 2 and 4.
    for (std::int32_t x = 0; x < width; ++x, source += 4 * step) {
        for (int c = 0; c < 4; ++c) {
            const auto sample = static_cast<Sample>(RoundedSample(source[c], full));
            std::memcpy(target + (x * 4 + c) * sizeof(Sample), &sample, sizeof sample);
        }
    }
}

// One row of 8 or 16-bit samples into floats; 32-bit rows are simply
// copied.
template <typename Sample>
void LoadRow(const std::uint8_t* source, std::int32_t width, float full, float* target)
{
    // With a full value of 255, 51 becomes 0.2. Nothing is clamped, so a 16-bit sample above 32768
    // gives more than 1.
    for (std::int32_t i = 0; i < width * 4; ++i) {
        Sample sample;
        std::memcpy(&sample, source + i * sizeof(Sample), sizeof sample);
        target[i] = static_cast<float>(sample) / full;
    }
}

}  // namespace

std::unique_ptr<LentWorlds::World> MakeEmptyWorld(std::int32_t width, std::int32_t height,
                                                  std::int16_t bitDepth, std::int32_t rowPadding)
{
    auto world = std::make_unique<LentWorlds::World>();
    world->world.width = width;
    world->world.height = height;
    // 100 pixels at 16 bits with a padding of 12 take 100 * 8 + 12 = 812 bytes a row.
    world->world.rowbytes = width * PixelBytes(bitDepth) + rowPadding;
    world->bytes.assign(static_cast<std::size_t>(world->world.rowbytes) * std::max(height, 0), 0);
    // This points into bytes, so bytes must not be resized while the world is in use.
    world->world.data = world->bytes.empty() ? nullptr : world->bytes.data();
    return world;
}

// Downsampling keeps every n-th pixel, as a host's draft resolution does.
std::unique_ptr<LentWorlds::World> MakeWorld(const HostImage& image, std::int32_t downsampleX,
                                             std::int32_t downsampleY, std::int16_t bitDepth,
                                             std::int32_t rowPadding)
{
    // Rounded up: a width of 5 at factor 2 gives 3 pixels, from columns 0, 2 and 4, so the last
    // read stays inside the image.
    const std::int32_t width = Downsampled(image.width, downsampleX);
    const std::int32_t height = Downsampled(image.height, downsampleY);
    auto world = MakeEmptyWorld(width, height, bitDepth, rowPadding);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = world->bytes.data() + static_cast<std::size_t>(y) * world->world.rowbytes;
        const float* source = image.Pixel(0, y * downsampleY);
        // Floats are copied without rounding or clamping, so values outside 0 to 1 survive.
        if (bitDepth == 32) {
            for (std::int32_t x = 0; x < width; ++x)
                std::memcpy(row + x * 16, source + std::size_t(x) * downsampleX * 4, 16);
        } else if (bitDepth == 16) {
            StoreRow<std::uint16_t>(source, width, downsampleX, 32768.0f, row);
        } else {
            StoreRow<std::uint8_t>(source, width, downsampleX, 255.0f, row);
        }
    }
    return world;
}

HostImage ReadWorld(const PF_EffectWorld& world, std::int16_t bitDepth)
{
    HostImage image;
    // A world without data or size gives an empty image, not an error.
    if (!world.data || world.width <= 0 || world.height <= 0)
        return image;
    image.width = world.width;
    image.height = world.height;
    image.argb.resize(static_cast<std::size_t>(world.width) * world.height * 4);
    for (std::int32_t y = 0; y < world.height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(world.data) +
                          static_cast<std::size_t>(y) * world.rowbytes;
        float* target = image.Pixel(0, y);
        if (bitDepth == 32)
            std::memcpy(target, row, static_cast<std::size_t>(world.width) * 16);
        else if (bitDepth == 16)
            LoadRow<std::uint16_t>(row, world.width, 32768.0f, target);
        else
            LoadRow<std::uint8_t>(row, world.width, 255.0f, target);
    }
    return image;
}

RenderedPixels TakePixels(LentWorlds::World& world, std::int16_t bitDepth)
{
    RenderedPixels pixels;
    pixels.width = world.world.width;
    pixels.height = world.world.height;
    pixels.rowBytes = world.world.rowbytes;
    pixels.bitDepth = bitDepth;
    pixels.bytes = std::move(world.bytes);
    // The bytes now belong to the result, so the world must not keep pointing at them.
    world.world.data = nullptr;
    return pixels;
}

HostImage ReadPixels(const RenderedPixels& pixels)
{
    PF_EffectWorld world{};
    world.width = pixels.width;
    world.height = pixels.height;
    world.rowbytes = pixels.rowBytes;
    // The world's data member is not const, but ReadWorld only reads through it.
    world.data = pixels.bytes.empty() ? nullptr : const_cast<std::uint8_t*>(pixels.bytes.data());
    return ReadWorld(world, pixels.bitDepth);
}

}  // namespace headless
