#pragma once

// Our stand-in for the one CoreGraphics call the toolkit's key state needs:
// whether a key, named by its macOS virtual key code, is held now. A macOS
// build uses the system's function instead.

#include <cstdint>

using CGKeyCode = std::uint16_t;
using CGEventSourceStateID = std::int32_t;

constexpr CGEventSourceStateID kCGEventSourceStateCombinedSessionState = 0;

// False for a key this stand-in cannot map, and without a display.
bool CGEventSourceKeyState(CGEventSourceStateID state, CGKeyCode key);
