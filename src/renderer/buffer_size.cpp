#include "src/renderer/buffer_size.h"

#include <stdexcept>

std::uint64_t CheckedBufferSize(std::initializer_list<std::int64_t> factors, std::uint64_t limit)
{
    std::uint64_t size = 1;
    for (std::int64_t factor : factors) {
        if (factor < 0)
            throw std::runtime_error("buffer size is over maximum supported size");
        const auto f = static_cast<std::uint64_t>(factor);
        if (f != 0 && size > limit / f)
            throw std::runtime_error("buffer size is over maximum supported size");
        size *= f;
    }
    if (size > limit)
        throw std::runtime_error("buffer size is over maximum supported size");
    return size;
}
