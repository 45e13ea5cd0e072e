#pragma once

#include <cstdint>
#include <vector>

// A PNG file of 8-bit RGBA pixels (rows top to bottom), without interlacing
// or ancillary chunks, so the same pixels always give the same bytes.
std::vector<std::uint8_t> encode_png(int width, int height, const std::vector<std::uint8_t>& rgba);
