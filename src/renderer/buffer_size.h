#pragma once

#include <cstdint>
#include <initializer_list>

// Byte size of a GPU buffer as the product of its factors (for example row bytes
// and height, or width, height and pixel size), computed in 64 bits. Raises
// std::runtime_error "buffer size is over maximum supported size" when a factor
// is negative or the product overflows or passes `limit`, so that a size never
// wraps into a small or zero allocation.
std::uint64_t CheckedBufferSize(std::initializer_list<std::int64_t> factors, std::uint64_t limit);
