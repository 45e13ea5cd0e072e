#pragma once

#include <cstdint>
#include <memory>

// The Effect Controls banner built into the plug-in: one picture holding two
// states of the control stacked, normal above hover.

// Decodes it into four bytes per pixel in blue, green, red, alpha order, rows
// packed, with its width and the height of one state (half the picture's).
// False when it does not decode, and always in a module without the
// toolkit's native layer, which has no decoder.
bool DecodeBanner(std::unique_ptr<std::uint8_t[]>& pixels, std::int32_t& width, std::int32_t& stateHeight);
