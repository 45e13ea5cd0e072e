/*
 * Encodes RGBA pixels as a complete PNG file in memory. The rows are filtered, compressed by zlib
 * in one call and stored in a single IDAT chunk between the header and the end chunk. put_chunk
 * frames each of them with its length and checksum.
 */
#include "png_writer.h"

#include <stdexcept>
#include <string>

#include <zlib.h>

namespace {

// PNG stores its integers with the highest byte first, whatever the machine's own order.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void put_chunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data)
{
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    // Marked after the length, because the checksum covers the type and data but not the length
    // field.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data() + start, static_cast<uInt>(out.size() - start));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

// Each row starts with the Sub filter: small flat pictures compress best so.
std::vector<std::uint8_t> filtered_rows(int width, int height, const std::vector<std::uint8_t>& rgba)
{
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> rows;
    rows.reserve((stride + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rgba.data() + stride * static_cast<std::size_t>(y);
        // The filter number of the row, which is why each row takes stride + 1 bytes.
        rows.push_back(1);
        // Stores the difference from the same channel one pixel to the left, wrapping at 256: 10
        // after 250 becomes 16. The first pixel has no neighbour and is kept as it is.
        for (std::size_t i = 0; i < stride; ++i)
            rows.push_back(static_cast<std::uint8_t>(row[i] - (i >= 4 ? row[i - 4] : 0)));
    }
    return rows;
}

}  // namespace

std::vector<std::uint8_t> encode_png(int width, int height, const std::vector<std::uint8_t>& rgba)
{
    // Rules out reads past the end of rgba in filtered_rows.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        throw std::invalid_argument("png: pixel buffer does not match the size");

    const std::vector<std::uint8_t> rows = filtered_rows(width, height, rgba);
    // The worst-case size; compress2 replaces it with the real one, to which packed is then cut.
    uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("png: compression failed");
    packed.resize(packed_size);

    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace

    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", packed);
    put_chunk(file, "IEND", {});
    return file;
}
