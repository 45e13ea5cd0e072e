#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "composition.h"
#include "host_records.h"

namespace headless {

// The image file formats of the headless host. Each raises std::runtime_error
// naming the file when it cannot read or encode it, and when the build has no
// library for the format. Encoding gives the file's bytes; the caller writes
// them (WriteFileBytes), so that the two take their own time.

// An image file opened for reading, which must be a regular file: a folder, a
// FIFO or a device is refused, and opening never waits (a FIFO with no writer
// would hold the open for ever). Raises std::runtime_error naming the file and
// the reason.
using ImageFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
ImageFile OpenImageFile(const std::string& path);

// PNG of 8 or 16 bits per channel, straight alpha; read in any colour type,
// which becomes red, green, blue and alpha.
HostImage ReadPng(const std::string& path);
std::vector<std::uint8_t> EncodePng(const HostImage& image, const std::string& path, int bitsPerChannel);
// A render's output of 8 or 16 bits as it is, in a PNG file of that depth:
// the same file as from the output read into floats, without them.
std::vector<std::uint8_t> EncodePng(const RenderedPixels& pixels, const std::string& path);

// OpenEXR of 32-bit float red, green, blue and alpha. The file holds colour
// premultiplied by alpha, as its readers expect; the host's images are
// straight.
HostImage ReadExr(const std::string& path);
std::vector<std::uint8_t> EncodeExr(const HostImage& image, const std::string& path);

}  // namespace headless
