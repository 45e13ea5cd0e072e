#pragma once

// Programming errors end the process after naming the file, the line and the
// condition. Builds that define QV_NO_ASSERTS (the Windows build) compile them out.

namespace qvsdk {
[[noreturn]] void assertion_failed(const char* condition, const char* file, int line) noexcept;
}

#if defined(QV_NO_ASSERTS)
#define QV_ASSERT(condition) ((void)0)
#else
#define QV_ASSERT(condition) \
    ((condition) ? (void)0 : ::qvsdk::assertion_failed(#condition, __FILE__, __LINE__))
#endif
