#pragma once

#include <cstdint>

#include "qvsdk/utils/vector_math.h"

// Halves 4-byte pixels (rows packed) in place while a side is over the limit:
// both sides from 2 by 2 blocks when both are over, else the one side from
// pairs; an odd last column or row is dropped. Each byte of a pair becomes
// (x + y + 1) / 2, and a block the same of its two rows' pairs. A side of 1 is
// never halved. `size` becomes the new size.
void ShrinkPixels(std::uint8_t* pixels, qvsdk::_vec2<int>& size, const qvsdk::_vec2<int>& limit);
