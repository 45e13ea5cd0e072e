/*
 * Packs square RGBA pictures into the bytes of one Windows icon file, in memory. The bitmaps are
 * encoded first, because the directory that precedes them has to state the length and offset of
 * each. Numbers go out through two little-endian writers, so the bytes don't depend on the
 * machine's own byte order. A picture with a bad side or pixel count throws before any of the file
 * is assembled.
 */
#include "icon_file.h"

#include <stdexcept>

namespace {

void put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value & 0xffffu);
    put16(out, value >> 16);
}

// A bitmap header of twice the height (colour rows, then mask rows), the
// colour rows bottom to top in BGRA, then the mask: a set bit where nothing
// is drawn, rows padded to 32 bits.
std::vector<std::uint8_t> encode_bitmap(const icon_image& image)
{
    const int size = image.size;
    if (size < 1 || size > 256 || image.rgba.size() != static_cast<std::size_t>(size) * size * 4)
        throw std::invalid_argument("icon picture of the wrong size");
    // One bit per pixel, rounded up to whole 32-bit words: a side of 48 needs 6 bytes of bits but
    // takes (48 + 31) / 32 * 4 = 8.
    const std::uint32_t mask_row = static_cast<std::uint32_t>((size + 31) / 32 * 4);
    std::vector<std::uint8_t> out;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size * 2));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(size * size * 4) + mask_row * static_cast<std::uint32_t>(size));
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(mask_row, 0);
        for (int x = 0; x < size; ++x) {
            // Just alpha 0 sets the bit; partly transparent pixels rely on their alpha. The
            // leftmost pixel is the highest bit, so x = 10 sets 0x20 in byte 1.
            if (image.rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3] == 0)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> encode_icon_file(const std::vector<icon_image>& images)
{
    std::vector<std::vector<std::uint8_t>> bitmaps;
    for (const icon_image& image : images)
        bitmaps.push_back(encode_bitmap(image));

    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<unsigned>(images.size()));
    // The bitmaps start after the 6-byte header and one 16-byte entry per picture: at 70 for four
    // pictures. The final loop must append them in this same order.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        // A side of 256 is written as 0.
        out.push_back(static_cast<std::uint8_t>(images[i].size & 0xff));
        out.push_back(static_cast<std::uint8_t>(images[i].size & 0xff));
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(bitmaps[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(bitmaps[i].size());
    }
    for (const std::vector<std::uint8_t>& bitmap : bitmaps)
        out.insert(out.end(), bitmap.begin(), bitmap.end());
    return out;
}
