#pragma once

#include <cstdint>
#include <vector>

#include "qvsdk/ui/bitmap.h"

// Blue, green, red, alpha from a locked image of 8 (grey), 24 or 32 bits per
// pixel, rows packed, colour straight; empty for any other depth or a pitch too
// small for its rows.
std::vector<std::uint8_t> PackedBgra(const qvsdk::ui::bitmap_data& locked);
