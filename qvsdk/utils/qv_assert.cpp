/*
 * Prints the failed condition and its place to stderr, flushes that and then aborts.
 */
#include "qv_assert.h"

#include <cstdio>
#include <cstdlib>

namespace qvsdk {

void assertion_failed(const char* condition, const char* file, int line) noexcept
{
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace qvsdk
