#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes 8-bit RGBA pixels, rows top first, as a PNG file; false when the file
// cannot be written. For pictures of failed comparisons.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);
