#pragma once

#include <cstdint>
#include <vector>

#include "qvsdk/ui/bitmap.h"
#include "qvsdk/utils/file_path.h"

// Blue, green, red, alpha from a locked image of 8 (grey), 24 or 32 bits per
// pixel, rows packed, colour straight; empty for any other depth or a pitch too
// small for its rows.
std::vector<std::uint8_t> PackedBgra(const qvsdk::ui::bitmap_data& locked);

// The bytes of an image file, when it is a regular file of at most 2 GiB;
// empty otherwise. The file is opened without waiting: a pipe or a device under
// the name would hold the caller until someone wrote to it.
std::vector<std::uint8_t> ReadImageFile(const qvsdk::file_path& path);
