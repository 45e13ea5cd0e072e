#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// Text is UTF-8 throughout; wide text is UTF-32 on macOS and UTF-16 on Windows.

namespace qvsdk {

// Unicode code points of the Mac OS Roman bytes 0x80 to 0xFF (the revision with
// the euro sign at 0xDB and the Apple logo, a private-use code point, at 0xF0).
extern const std::uint32_t macRomanUTF8[128];

// macOS: the text ends at its first NUL; invalid input raises std::range_error.
// Windows: the whole view is converted, invalid sequences become U+FFFD.
std::wstring utf8_to_wstring(std::string_view text);
std::string wstring_to_utf8(std::wstring_view text);

std::string macroman_to_utf8(std::string_view text);
std::string ansi_to_utf8(std::string_view text);

namespace detail {
std::string format_c(const char* format, ...);
}

// printf-style formatting. The format must be NUL-terminated. A formatting error
// raises std::length_error. Results longer than 511 characters are formatted a
// second time, straight into the returned string, and come back whole.
template <typename... Args>
std::string string_format(std::string_view format, Args... args)
{
    static_assert(((std::is_arithmetic_v<Args> || std::is_pointer_v<Args> || std::is_enum_v<Args>) && ...),
                  "string_format takes only numbers and pointers; pass strings as .c_str()");
    return detail::format_c(format.data(), args...);
}

// Byte by byte; in the default locale only A to Z and a to z change case, so
// UTF-8 sequences pass unchanged.
bool icompare(std::string_view a, std::string_view b);
std::string string_lower(std::string text);
std::string string_upper(std::string text);

// Views into the argument's characters; nothing is copied.
std::string_view ltrim(std::string_view text);
std::string_view rtrim(std::string_view text);
std::string_view trim(std::string_view text);

}  // namespace qvsdk
