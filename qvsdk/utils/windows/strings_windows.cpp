#include "qvsdk/utils/strings.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace qvsdk {
namespace {

// The system calls take int counts; a longer view must not wrap to -1, which
// would mean "up to the first NUL" and read past the view.
int checked_count(std::size_t size)
{
    if (size > static_cast<std::size_t>(INT_MAX))
        throw std::length_error("text too long to convert");
    return static_cast<int>(size);
}

}  // namespace

// Without MB_ERR_INVALID_CHARS the system replaces invalid sequences with U+FFFD.
std::wstring utf8_to_wstring(std::string_view text)
{
    const int bytes = checked_count(text.size());
    const int units = bytes == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, nullptr, 0);
    if (units <= 0)
        return {};
    std::wstring result(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, result.data(), units);
    return result;
}

// Converts exactly the view's characters: a view need not be followed by a NUL.
std::string wstring_to_utf8(std::wstring_view text)
{
    const int units = checked_count(text.size());
    const int bytes =
        units == 0 ? 0 : WideCharToMultiByte(CP_UTF8, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), units, result.data(), bytes, nullptr, nullptr);
    return result;
}

}  // namespace qvsdk
