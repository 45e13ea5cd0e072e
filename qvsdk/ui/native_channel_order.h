#pragma once

// The byte order of the pixels a locked native image holds: red, green, blue,
// alpha in Cocoa's bitmaps; blue, green, red, alpha in those of the Windows
// Imaging Component. A native layer whose images differ from its system's
// defines QV_NATIVE_BITMAP_BGRA for the programs that link it, so code that
// reads locked pixels is built by those programs.

namespace qvsdk::ui {

#if defined(QV_NATIVE_BITMAP_BGRA)
inline constexpr bool native_bitmap_bgra = QV_NATIVE_BITMAP_BGRA != 0;
#elif defined(_WIN32)
inline constexpr bool native_bitmap_bgra = true;
#else
inline constexpr bool native_bitmap_bgra = false;
#endif

}  // namespace qvsdk::ui
