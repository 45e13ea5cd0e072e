#pragma once

#include <cstdint>
#include <cstring>

namespace qvsdk::ui::cocoa {

// One colour byte times alpha, rounded.
std::uint8_t premultiply(std::uint8_t color, std::uint8_t alpha);
// The straight colour byte of a premultiplied one, rounded. A byte above its
// alpha (no valid premultiplied colour) gives 255 rather than wrapping, and a
// zero alpha gives 0.
std::uint8_t unpremultiply(std::uint8_t color, std::uint8_t alpha);

// False for bytes that begin as a PNG file but whose chunks run past the end
// or stop before the closing one: GNUstep's PNG reader corrupts the heap on
// such data instead of failing. Other bytes are left to the decoder.
bool png_complete_or_other(const std::uint8_t* bytes, std::uint64_t length);

}  // namespace qvsdk::ui::cocoa
