#include "image_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <vector>

#include "image_codecs.h"

namespace headless {

bool WriteImageFile(const HostImage& image, const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file)
        return false;
    std::fprintf(file.get(), "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                 image.width, image.height);

    // Big-endian samples, red, green, blue, alpha.
    std::vector<unsigned char> row(static_cast<std::size_t>(image.width) * 8);
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            const float* argb = image.Pixel(x, y);
            const float rgba[4] = {argb[1], argb[2], argb[3], argb[0]};
            for (int c = 0; c < 4; ++c) {
                const long v = std::lround(std::clamp(rgba[c], 0.0f, 1.0f) * 65535.0f);
                row[static_cast<std::size_t>(x) * 8 + c * 2] = static_cast<unsigned char>(v >> 8);
                row[static_cast<std::size_t>(x) * 8 + c * 2 + 1] = static_cast<unsigned char>(v & 0xFF);
            }
        }
        if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size())
            return false;
    }
    return std::fflush(file.get()) == 0;
}

bool HasExtension(const std::string& path, const std::string& extension)
{
    if (path.size() < extension.size())
        return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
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

void WriteImage(const HostImage& image, const std::string& path, int bitsPerChannel)
{
    if (HasExtension(path, ".png")) {
        if (bitsPerChannel == 32)
            throw std::runtime_error("cannot write " + path + ": 32-bit images go to .exr files");
        WritePng(image, path, bitsPerChannel);
    } else if (HasExtension(path, ".exr")) {
        WriteExr(image, path);
    } else if (HasExtension(path, ".pam")) {
        if (!WriteImageFile(image, path))
            throw std::runtime_error("cannot write " + path);
    } else {
        throw std::runtime_error("cannot write " + path + ": images are written to .png, .exr or .pam files");
    }
}

}  // namespace headless
