#pragma once

#include <string>

#include "composition.h"

namespace headless {

// The image file formats of the headless host. Each raises std::runtime_error
// naming the file when it cannot read or write it, and when the build has no
// library for the format.

// PNG of 8 or 16 bits per channel, straight alpha; read in any colour type,
// which becomes red, green, blue and alpha.
HostImage ReadPng(const std::string& path);
void WritePng(const HostImage& image, const std::string& path, int bitsPerChannel);

// OpenEXR of 32-bit float red, green, blue and alpha. The file holds colour
// premultiplied by alpha, as its readers expect; the host's images are
// straight.
HostImage ReadExr(const std::string& path);
void WriteExr(const HostImage& image, const std::string& path);

}  // namespace headless
