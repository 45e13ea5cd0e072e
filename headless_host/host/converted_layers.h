#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "composition.h"
#include "lent_worlds.h"

namespace headless {

// The layers' pixels in a render's bit depth, kept from one checkout to the
// next: a layer is converted again only when its pixels (its revision or an
// assignment of its image), the depth, the downsample factors or the row padding change. A
// render keeps the buffers it was lent, so a conversion made meanwhile does
// not pull them away.
class ConvertedLayers {
public:
    std::shared_ptr<LentWorlds::World> Get(const HostLayer& layer, std::int32_t downsampleX,
                                           std::int32_t downsampleY, std::int16_t bitDepth,
                                           std::int32_t rowPadding);
    // Conversions made so far, and the wall-clock seconds they took.
    std::size_t Count() const { return count; }
    double Seconds() const { return seconds; }

private:
    struct Key {
        std::uint32_t revision;
        std::uint64_t assignments;
        std::int32_t width;
        std::int32_t height;
        std::int32_t downsampleX;
        std::int32_t downsampleY;
        std::int16_t bitDepth;
        std::int32_t rowPadding;
        bool operator==(const Key& other) const;
    };
    struct Entry {
        Key key;
        std::shared_ptr<LentWorlds::World> world;
    };

    std::map<std::uint32_t, Entry> entries;  // by layer id
    std::size_t count = 0;
    double seconds = 0.0;
};

}  // namespace headless
