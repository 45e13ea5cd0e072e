#pragma once

#include <cstdint>
#include <string_view>

namespace qvsdk::ui {

// The number of UTF-16 code units that the characters starting before
// byte_position of the UTF-8 text take. Positions past the end count the whole
// text; a byte that starts no valid sequence counts as one unit (it is shown
// as a replacement character).
std::int32_t utf16_position(std::string_view text, std::int32_t byte_position);

}  // namespace qvsdk::ui
