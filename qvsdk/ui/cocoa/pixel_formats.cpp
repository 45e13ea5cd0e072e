/*
 * Converts colour bytes to and from premultiplied form, and walks the chunks of a PNG to tell
 * whether it is complete.
 */
#include "pixel_formats.h"

namespace qvsdk::ui::cocoa {

std::uint8_t premultiply(std::uint8_t color, std::uint8_t alpha)
{
    // Adding 127 rounds to nearest: 3 at alpha 128 gives 511 / 255 = 2, where plain division gives
    // 1.
    return static_cast<std::uint8_t>((unsigned{color} * alpha + 127u) / 255u);
}

std::uint8_t unpremultiply(std::uint8_t color, std::uint8_t alpha)
{
    if (alpha == 0)
        return 0;
    const unsigned straight = (unsigned{color} * 255u + alpha / 2u) / alpha;
    return static_cast<std::uint8_t>(straight > 255u ? 255u : straight);
}

bool png_complete_or_other(const std::uint8_t* bytes, std::uint64_t length)
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (length < sizeof signature || std::memcmp(bytes, signature, sizeof signature) != 0)
        return true;
    // Chunks: a big-endian length, a four-letter type, the data and a CRC.
    std::uint64_t at = sizeof signature;
    while (length - at >= 12) {
        const std::uint64_t size = (std::uint64_t{bytes[at]} << 24) | (std::uint64_t{bytes[at + 1]} << 16) |
                                   (std::uint64_t{bytes[at + 2]} << 8) | bytes[at + 3];
        // Keeps the next position within length, so the unsigned length - at in the loop condition
        // cannot wrap.
        if (size > length - at - 12)
            return false;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + size;
    }
    return false;
}

}  // namespace qvsdk::ui::cocoa
