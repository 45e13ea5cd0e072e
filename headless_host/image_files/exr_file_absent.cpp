// A build without OpenEXR.

#include <stdexcept>

#include "image_codecs.h"

namespace headless {

// Defines the same two functions as exr_file.cpp, so a program links one or the other and callers
// need no changes.
HostImage ReadExr(const std::string& path)
{
    throw std::runtime_error("cannot read " + path + ": this build has no OpenEXR support");
}

std::vector<std::uint8_t> EncodeExr(const HostImage&, const std::string& path)
{
    throw std::runtime_error("cannot write " + path + ": this build has no OpenEXR support");
}

}  // namespace headless
