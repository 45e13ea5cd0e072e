#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ae_records.h"
#include "composition.h"
#include "host_records.h"

namespace headless {

// Pixel buffers lent to the plug-in during one smart render.
struct LentWorlds {
    struct World {
        PF_EffectWorld world{};
        std::vector<std::uint8_t> bytes;
    };
    // Converted layers stay with the host's cache as well.
    std::vector<std::shared_ptr<World>> worlds;
    World* output = nullptr;
};

// Converts between the host's float pixels and a lent buffer of the render's
// bit depth: 8 bits 0 to 255, 16 bits 0 to 32768, 32 bits float; alpha, red,
// green, blue.
std::unique_ptr<LentWorlds::World> MakeWorld(const HostImage& image, std::int32_t downsampleX,
                                             std::int32_t downsampleY, std::int16_t bitDepth,
                                             std::int32_t rowPadding);
std::unique_ptr<LentWorlds::World> MakeEmptyWorld(std::int32_t width, std::int32_t height,
                                                  std::int16_t bitDepth, std::int32_t rowPadding);
HostImage ReadWorld(const PF_EffectWorld& world, std::int16_t bitDepth);
// The output's bytes, taken from its buffer, and read into floats.
RenderedPixels TakePixels(LentWorlds::World& world, std::int16_t bitDepth);
HostImage ReadPixels(const RenderedPixels& pixels);

}  // namespace headless
