#include "src/renderer/texture_shrink.h"

#include <cstddef>

namespace {

std::uint8_t Average(unsigned x, unsigned y)
{
    return static_cast<std::uint8_t>((x + y + 1) / 2);
}

std::size_t At(int x, int y, int width)
{
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
}

}  // namespace

void ShrinkPixels(std::uint8_t* pixels, qvsdk::_vec2<int>& size, const qvsdk::_vec2<int>& limit)
{
    for (;;) {
        const bool halveX = size.x > limit.x && size.x > 1;
        const bool halveY = size.y > limit.y && size.y > 1;
        if (!halveX && !halveY)
            return;
        const int width = halveX ? size.x / 2 : size.x;
        const int height = halveY ? size.y / 2 : size.y;
        // Every output byte lies at or before the first byte it is made from,
        // and later outputs read only further on: the rows shrink in place.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int sx = halveX ? 2 * x : x;
                const int sy = halveY ? 2 * y : y;
                std::uint8_t* out = pixels + At(x, y, width);
                const std::uint8_t* a = pixels + At(sx, sy, size.x);
                // The neighbour of a pair: right when the width halves, else below.
                const std::uint8_t* b = pixels + (halveX ? At(sx + 1, sy, size.x) : At(sx, sy + 1, size.x));
                if (halveX && halveY) {
                    const std::uint8_t* c = pixels + At(sx, sy + 1, size.x);
                    const std::uint8_t* d = pixels + At(sx + 1, sy + 1, size.x);
                    for (int i = 0; i < 4; ++i)
                        out[i] = Average(Average(a[i], b[i]), Average(c[i], d[i]));
                } else {
                    for (int i = 0; i < 4; ++i)
                        out[i] = Average(a[i], b[i]);
                }
            }
        }
        size = {width, height};
    }
}
