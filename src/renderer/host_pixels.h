#pragma once

#include <cstddef>
#include <cstdint>

#include "src/renderer/render_records.h"

// How the host's pixel buffers are laid out: four channels per pixel of 1, 2
// or 4 bytes each, rows `rowBytes` apart.

// Raises std::runtime_error "unsupported bytes per channel" for any other code.
std::int64_t HostPixelBytes(std::uint8_t bytesPerChannel);
// Position of the bit depth in the renderer's kernel lists: 32, 16, 8 bits.
std::size_t KernelDepthIndex(std::uint8_t bytesPerChannel);
// Row bytes times height, in 64 bits, for pixels of `bytesPerChannel`. Raises
// std::runtime_error "pixel buffer is smaller than its pixels" when the image
// is empty or a row cannot hold its pixels, which would send a kernel past the
// buffer's end, and "buffer size is over maximum supported size" past `limit`.
std::uint64_t HostBufferBytes(const layer& image, std::uint8_t bytesPerChannel, std::uint64_t limit);
