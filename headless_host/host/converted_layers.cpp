/*
 * Lends each layer's pixels in the depth, scale and row padding asked for, handing out the buffer
 * of the last conversion as long as each part of its key still matches.
 */
#include "converted_layers.h"

#include <chrono>

namespace headless {

bool ConvertedLayers::Key::operator==(const Key& other) const
{
    return revision == other.revision && assignments == other.assignments && width == other.width &&
           height == other.height && downsampleX == other.downsampleX && downsampleY == other.downsampleY &&
           bitDepth == other.bitDepth && rowPadding == other.rowPadding;
}

std::shared_ptr<LentWorlds::World> ConvertedLayers::Get(const HostLayer& layer, std::int32_t downsampleX,
                                                        std::int32_t downsampleY, std::int16_t bitDepth,
                                                        std::int32_t rowPadding)
{
    // Both counters are needed: assigning the image raises only its own count, while an edit in
    // place shows only through the revision.
    const Key key{layer.revision, layer.image.Assignments(), layer.image.width, layer.image.height,
                  downsampleX,    downsampleY,             bitDepth,          rowPadding};
    auto found = entries.find(layer.id);
    if (found != entries.end() && found->second.key == key)
        return found->second.world;

    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<LentWorlds::World> world = MakeWorld(layer.image, downsampleX, downsampleY, bitDepth, rowPadding);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++count;
    // One entry per layer: asking for 8, 16 and again 8 bits converts three times.
    entries[layer.id] = Entry{key, world};
    return world;
}

}  // namespace headless
