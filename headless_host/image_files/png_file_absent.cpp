// A build without libpng.

#include <stdexcept>

#include "image_codecs.h"

namespace headless {

// Defines the PNG reader and both encoders so that callers still link, each raising
// std::runtime_error naming the path.
HostImage ReadPng(const std::string& path)
{
    throw std::runtime_error("cannot read " + path + ": this build has no PNG support");
}

std::vector<std::uint8_t> EncodePng(const HostImage&, const std::string& path, int)
{
    throw std::runtime_error("cannot write " + path + ": this build has no PNG support");
}

std::vector<std::uint8_t> EncodePng(const RenderedPixels&, const std::string& path)
{
    // Thrown before any bytes exist, so this call leaves a file already at the path untouched.
    throw std::runtime_error("cannot write " + path + ": this build has no PNG support");
}

}  // namespace headless
