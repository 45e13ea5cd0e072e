/*
 * Chooses an image codec by the path's extension and writes the encoded bytes to disk. Encoding
 * happens wholly in memory and WriteFileBytes does the writing, so the encoders can also be used
 * without a file. PNG and EXR go to their own codecs, while PAM is built here. Failures travel as
 * exceptions, except from WriteImageFile, which turns them into false.
 */
#include "image_file.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "image_codecs.h"
#include "lent_worlds.h"
#include "sample_rounding.h"

namespace headless {

namespace {

// A portable arbitrary map of 16-bit RGBA, big-endian samples.
std::vector<std::uint8_t> EncodePam(const HostImage& image)
{
    const std::string header = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " +
                               std::to_string(image.height) +
                               "\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    // Each pixel takes 8 bytes, four samples of two bytes, so 1920 by 1080 adds 16,588,800 bytes
    // after the header. Negative sizes count as 0, and the loops below then write nothing.
    bytes.resize(header.size() + static_cast<std::size_t>(std::max(image.width, 0)) *
                                     std::max(image.height, 0) * 8);
    std::uint8_t* at = bytes.data() + header.size();
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            const float* argb = image.Pixel(x, y);
            // The image holds alpha first, but RGB_ALPHA wants it last.
            const float rgba[4] = {argb[1], argb[2], argb[3], argb[0]};
            for (int c = 0; c < 4; ++c) {
                const std::uint32_t v = RoundedSample(rgba[c], 65535.0f);
                *at++ = static_cast<std::uint8_t>(v >> 8);
                *at++ = static_cast<std::uint8_t>(v & 0xFF);
            }
        }
    }
    return bytes;
}

}  // namespace

// The path's extension is not looked at; the bytes are PAM whatever the name. Any standard
// exception gives false, a failed allocation included.
bool WriteImageFile(const HostImage& image, const std::string& path)
{
    try {
        WriteFileBytes(EncodePam(image), path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void WriteFileBytes(const std::vector<std::uint8_t>& bytes, const std::string& path)
{
    // The deleter closes the file on each way out, and unique_ptr does not call it for a null
    // pointer.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    // The flush brings out errors of buffered writes while they can still be reported, since the
    // result of fclose is lost in the deleter. An empty vector passes and leaves an empty file.
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fflush(file.get()) != 0)
        throw std::runtime_error("cannot write " + path);
}

bool HasExtension(const std::string& path, const std::string& extension)
{
    // Without this test the unsigned subtraction below would wrap around for a short path.
    if (path.size() < extension.size())
        return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        // Counts from the end: for frame.PNG and .png the comparison starts at index 9 - 4 = 5 and
        // ignores case. The cast matters because tolower is undefined for negative char values.
        const unsigned char c = static_cast<unsigned char>(path[path.size() - extension.size() + i]);
        if (std::tolower(c) != std::tolower(static_cast<unsigned char>(extension[i])))
            return false;
    }
    return true;
}

HostImage ReadImage(const std::string& path)
{
    if (HasExtension(path, ".png"))
        return ReadPng(path);
    if (HasExtension(path, ".exr"))
        return ReadExr(path);
    throw std::runtime_error("cannot read " + path + ": images are read from .png and .exr files");
}

// The bit depth matters only for PNG; EXR and PAM ignore it.
std::vector<std::uint8_t> EncodeImage(const HostImage& image, const std::string& path, int bitsPerChannel)
{
    if (HasExtension(path, ".png")) {
        if (bitsPerChannel == 32)
            throw std::runtime_error("cannot write " + path + ": 32-bit images go to .exr files");
        return EncodePng(image, path, bitsPerChannel);
    }
    if (HasExtension(path, ".exr"))
        return EncodeExr(image, path);
    if (HasExtension(path, ".pam"))
        return EncodePam(image);
    throw std::runtime_error("cannot write " + path + ": images are written to .png, .exr or .pam files");
}

std::vector<std::uint8_t> EncodeImage(const RenderedPixels& pixels, const std::string& path)
{
    // PNG at 8 or 16 bits is encoded straight from the rendered bytes. Everything else goes
    // through floats, and a 32-bit PNG ends in the other overload's exception.
    if (HasExtension(path, ".png") && pixels.bitDepth != 32)
        return EncodePng(pixels, path);
    return EncodeImage(ReadPixels(pixels), path, pixels.bitDepth);
}

void WriteImage(const HostImage& image, const std::string& path, int bitsPerChannel)
{
    // Encoding finishes before the file is opened, so an encoding failure leaves an existing file
    // untouched.
    WriteFileBytes(EncodeImage(image, path, bitsPerChannel), path);
}

}  // namespace headless
