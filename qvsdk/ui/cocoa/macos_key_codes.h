#pragma once

#include <cstdint>

namespace qvsdk::ui::cocoa {

// macOS virtual key codes of the keys the toolkit names by role. The modifier
// keys' events carry these too, so that a handler can compare an event's key
// with keyboard::is_key_down's codes.
enum macos_key : std::uint16_t {
    key_tab = 48,
    key_space = 49,
    key_command = 55,
    key_shift = 56,
    key_option = 58,
    key_control = 59,
    key_right_shift = 60,
    key_right_option = 61,
    key_right_control = 62,
    key_right_command = 54,
};

}  // namespace qvsdk::ui::cocoa
