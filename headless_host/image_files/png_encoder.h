#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "qvsdk/utils/thread_parts.h"

namespace headless {

// Fills row y (0 at the top) with `width` RGBA pixels of big-endian samples.
// Called for the rows of several bands at once, from several threads.
using png_row_packer = std::function<void(std::int32_t y, std::uint8_t* row)>;

// A whole PNG file of 8 or 16-bit RGBA, not interlaced: each row filtered by
// Up and compressed at zlib's fastest level. `bands` bands of rows (1 to one a
// row: a count outside is taken as the nearest) are compressed side by side
// and follow one another in the one zlib stream, each band but the first on a
// thread that `start` starts, as qvsdk::run_parts runs parts: a band whose
// thread cannot start is compressed on the calling thread. Raises
// std::runtime_error when zlib fails.
std::vector<std::uint8_t> EncodePngRows(std::int32_t width, std::int32_t height, int bits,
                                        const png_row_packer& pack, unsigned bands,
                                        const qvsdk::part_thread_start& start = qvsdk::start_part_thread);

// The bands worth making for an image of `height` rows: one for each
// processor the process may run on, each of enough rows to pay for its thread.
unsigned PngBandCount(std::int32_t height);

}  // namespace headless
