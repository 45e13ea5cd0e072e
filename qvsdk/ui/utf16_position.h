#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvsdk::ui {

// The number of UTF-16 code units that the characters starting before
// byte_position of the UTF-8 text take. Positions past the end count the whole
// text; a byte that starts no valid sequence counts as one unit (it is shown
// as a replacement character).
std::int32_t utf16_position(std::string_view text, std::int32_t byte_position);

// The UTF-8 text as UTF-16, each byte that starts no valid sequence (a stray
// byte, a cut, overlong or surrogate sequence) as one U+FFFD, so that every
// position utf16_position gives holds in the result.
std::u16string utf16_text(std::string_view text);

}  // namespace qvsdk::ui
