// PNG files: read through libpng, written by our own encoder. libpng reports
// errors by longjmp, so the work between each setjmp and the end of its
// function holds nothing that needs a destructor: the C++ side prepares and
// owns every buffer.

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "image_codecs.h"
#include "png_encoder.h"
#include "sample_rounding.h"

namespace headless {

namespace {

// Errors end the libpng call through its jump buffer; the caller names the
// file in what it raises. Warnings are not reported.
[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Rows as big-endian samples, red, green, blue, alpha, from the host's floats.
void PackRow(const HostImage& image, std::int32_t y, int bits, png_bytep row)
{
    const float full = bits == 16 ? 65535.0f : 255.0f;
    const int sampleBytes = bits / 8;
    for (std::int32_t x = 0; x < image.width; ++x) {
        const float* argb = image.Pixel(x, y);
        const float rgba[4] = {argb[1], argb[2], argb[3], argb[0]};
        png_bytep at = row + static_cast<std::size_t>(x) * 4 * sampleBytes;
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t v = RoundedSample(rgba[c], full);
            if (sampleBytes == 2) {
                at[c * 2] = static_cast<png_byte>(v >> 8);
                at[c * 2 + 1] = static_cast<png_byte>(v);
            } else {
                at[c] = static_cast<png_byte>(v);
            }
        }
    }
}

// From a render's output of 8 or 16 bits, with the samples that reading it
// into floats and packing those would give: 8 bits as they are, 16 bits
// scaled from 0 to 32768 to 0 to 65535.
void PackRow(const RenderedPixels& pixels, std::int32_t y, png_bytep row)
{
    const std::uint8_t* argb = pixels.bytes.data() + static_cast<std::size_t>(y) * pixels.rowBytes;
    for (std::int32_t x = 0; x < pixels.width; ++x, argb += pixels.bitDepth / 2) {
        if (pixels.bitDepth == 8) {
            for (int c = 0; c < 4; ++c)
                row[x * 4 + c] = argb[(c + 1) % 4];
            continue;
        }
        for (int c = 0; c < 4; ++c) {
            std::uint16_t sample;
            std::memcpy(&sample, argb + (c + 1) % 4 * 2, sizeof sample);
            const std::uint32_t v = RoundedSample(static_cast<float>(sample) / 32768.0f, 65535.0f);
            row[x * 8 + c * 2] = static_cast<png_byte>(v >> 8);
            row[x * 8 + c * 2 + 1] = static_cast<png_byte>(v);
        }
    }
}

// Frames are written at every render, so speed comes first: zlib's fastest
// level with the Up filter alone encodes a rendered 1080p frame in a fifth of
// the default settings' time for a file under twice their size; adaptive
// filtering would double the time again. `pack` fills in row y.
std::vector<std::uint8_t> Encode(std::int32_t width, std::int32_t height, int bits, const std::string& path,
                                 const png_row_packer& pack)
{
    if (bits != 8 && bits != 16)
        throw std::runtime_error("PNG files hold 8 or 16 bits per channel, not " + std::to_string(bits));
    if (width <= 0 || height <= 0)
        throw std::runtime_error("no image to write to " + path);
    try {
        return EncodePngRows(width, height, bits, pack, PngBandCount(height));
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("cannot encode " + path + ": out of memory");
    } catch (const std::runtime_error& failure) {
        throw std::runtime_error("cannot encode " + path + ": " + failure.what());
    }
}

// Reads the header and sets the transformations to 8 or 16-bit RGBA.
bool ReadHeader(PngRead& r, std::FILE* file, png_uint_32& width, png_uint_32& height, int& bits)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_init_io(r.png, file);
    png_read_info(r.png, r.info);
    width = png_get_image_width(r.png, r.info);
    height = png_get_image_height(r.png, r.info);
    bits = png_get_bit_depth(r.png, r.info);
    const int colorType = png_get_color_type(r.png, r.info);
    png_set_expand(r.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r.png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(r.png, r.info, PNG_INFO_tRNS))
        png_set_add_alpha(r.png, 0xFFFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    bits = png_get_bit_depth(r.png, r.info);
    return true;
}

bool ReadRows(PngRead& r, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_image(r.png, rows);
    png_read_end(r.png, nullptr);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const HostImage& image, const std::string& path, int bitsPerChannel)
{
    return Encode(image.width, image.height, bitsPerChannel, path,
                  [&](std::int32_t y, png_bytep row) { PackRow(image, y, bitsPerChannel, row); });
}

std::vector<std::uint8_t> EncodePng(const RenderedPixels& pixels, const std::string& path)
{
    if (pixels.bytes.size() < static_cast<std::size_t>(std::max(pixels.rowBytes, 0)) * std::max(pixels.height, 0) ||
        pixels.rowBytes < pixels.width * pixels.bitDepth / 2)
        throw std::runtime_error("no image to write to " + path);
    return Encode(pixels.width, pixels.height, pixels.bitDepth, path,
                  [&](std::int32_t y, png_bytep row) { PackRow(pixels, y, row); });
}

HostImage ReadPng(const std::string& path)
{
    const ImageFile file = OpenImageFile(path);
    PngRead r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    r.info = r.png ? png_create_info_struct(r.png) : nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bits = 8;
    if (!r.info || !ReadHeader(r, file.get(), width, height, bits))
        throw std::runtime_error(path + " is no PNG file libpng can read");
    // From the header alone, before a row is decoded.
    CheckImageSize(width, height, path);

    const std::size_t rowBytes = png_get_rowbytes(r.png, r.info);
    std::vector<png_byte> bytes(rowBytes * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = bytes.data() + rowBytes * y;
    if (!ReadRows(r, rows.data()))
        throw std::runtime_error(path + " is a damaged PNG file");

    HostImage image;
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    image.argb.resize(static_cast<std::size_t>(width) * height * 4);
    const std::size_t sampleBytes = bits == 16 ? 2 : 1;
    const float full = bits == 16 ? 65535.0f : 255.0f;
    for (png_uint_32 y = 0; y < height; ++y) {
        for (png_uint_32 x = 0; x < width; ++x) {
            float* argb = image.Pixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            for (int c = 0; c < 4; ++c) {
                const png_byte* at = rows[y] + (static_cast<std::size_t>(x) * 4 + c) * sampleBytes;
                const unsigned v = sampleBytes == 2 ? (at[0] << 8 | at[1]) : at[0];
                // Stored red, green, blue, alpha.
                argb[(c + 1) % 4] = static_cast<float>(v) / full;
            }
        }
    }
    return image;
}

}  // namespace headless
