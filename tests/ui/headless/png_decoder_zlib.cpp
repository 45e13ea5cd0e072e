// The windows build has no libpng: a small reader for what the toolkit's
// pictures use (8 bits per channel, RGB or RGBA, no interlacing), with zlib.

#include <cstring>
#include <string>

#include <zlib.h>

#include "png_decoder.h"

namespace qvsdk::ui::headless {

namespace {

// PNG stores its numbers high byte first: 00 00 01 00 gives 256.
std::uint32_t read_u32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// Picks whichever of a, b and c is nearest to a + b - c. For 10, 20 and 15 the estimate is 15, the
// distances are 5, 5 and 0, and 15 is returned. Ties go to a, then b; the order matters because
// the encoder predicted by the same rule.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Undoes the per-row prediction. Each input row is one filter byte followed by stride data bytes.
// Rows are rebuilt top to bottom and left to right, since a prediction reads bytes already
// restored in out. An unknown filter fails the picture.
bool unfilter(std::vector<std::uint8_t>& data, std::size_t stride, std::size_t rows, std::size_t pixel_bytes,
              std::vector<std::uint8_t>& out)
{
    out.assign(stride * rows, 0);
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint8_t filter = data[y * (stride + 1)];
        const std::uint8_t* in = &data[y * (stride + 1) + 1];
        std::uint8_t* row = &out[y * stride];
        const std::uint8_t* above = y > 0 ? &out[(y - 1) * stride] : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            const int left = i >= pixel_bytes ? row[i - pixel_bytes] : 0;
            const int up = above != nullptr ? above[i] : 0;
            const int corner = above != nullptr && i >= pixel_bytes ? above[i - pixel_bytes] : 0;
            int predicted = 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                predicted = left;
                break;
            case 2:
                predicted = up;
                break;
            case 3:
                predicted = (left + up) / 2;
                break;
            case 4:
                predicted = paeth(left, up, corner);
                break;
            default:
                return false;
            }
            // The sum wraps modulo 256 as the format requires: 200 + 100 gives 44.
            row[i] = static_cast<std::uint8_t>(in[i] + predicted);
        }
    }
    return true;
}

}  // namespace

bool decode_png(const std::uint8_t* bytes, std::size_t size, decoded_png& image)
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes == nullptr || size < 8 || std::memcmp(bytes, signature, 8) != 0)
        return false;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colour_type = -1;
    std::vector<std::uint8_t> packed;
    bool ended = false;
    for (std::size_t at = 8; at + 12 <= size && !ended;) {
        const std::uint32_t length = read_u32(bytes + at);
        // The loop condition keeps size - at - 12 from wrapping below zero; 12 is the length, type
        // and checksum around the data.
        if (length > size - at - 12)
            return false;
        const std::uint8_t* type = bytes + at + 4;
        const std::uint8_t* data = type + 4;
        // The checksum covers the type and the data but not the length.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, length + 4);
        if (crc != read_u32(data + length))
            return false;
        const std::string name(reinterpret_cast<const char*>(type), 4);
        if (name == "IHDR") {
            if (length != 13 || data[8] != 8 || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return false;
            width = read_u32(data);
            height = read_u32(data + 4);
            colour_type = data[9];
        } else if (name == "IDAT") {
            // The compressed stream may be split over several chunks, so the pieces are joined
            // before inflating.
            packed.insert(packed.end(), data, data + length);
        } else if (name == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    // A missing header is caught too, as colour_type is then still -1. The limit of 16384 keeps
    // the later sizes within 32 bits: at 4 bytes per pixel the filtered data takes at most 65537 *
    // 16384 = 1073758208 bytes.
    if (!ended || (colour_type != 2 && colour_type != 6) || width == 0 || height == 0 || width > 16384 ||
        height > 16384)
        return false;

    const std::size_t pixel_bytes = colour_type == 6 ? 4 : 3;
    const std::size_t stride = width * pixel_bytes;
    std::vector<std::uint8_t> filtered((stride + 1) * height);
    uLongf filtered_size = static_cast<uLongf>(filtered.size());
    // uncompress replaces filtered_size with the number of bytes it wrote, so a stream that ends
    // short is rejected as well.
    if (uncompress(filtered.data(), &filtered_size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        filtered_size != filtered.size())
        return false;

    std::vector<std::uint8_t> rows;
    if (!unfilter(filtered, stride, height, pixel_bytes, rows))
        return false;

    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0, o = 0; i < rows.size(); i += pixel_bytes, o += 4) {
        image.rgba[o] = rows[i];
        image.rgba[o + 1] = rows[i + 1];
        image.rgba[o + 2] = rows[i + 2];
        // RGB pictures become fully opaque.
        image.rgba[o + 3] = pixel_bytes == 4 ? rows[i + 3] : 255;
    }
    return true;
}

}  // namespace qvsdk::ui::headless
