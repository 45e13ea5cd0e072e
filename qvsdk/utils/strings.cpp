/*
 * Converts legacy text to UTF-8, formats printf-style text, and compares, trims and changes the
 * case of strings. Mac OS Roman text goes byte by byte through a table into wide text, which
 * wstring_to_utf8 then encodes. The trimming functions only narrow a view, so its characters must
 * outlive the result. Nothing here keeps state of its own, but string_lower and string_upper
 * follow the global C++ locale, while icompare and the trimming follow the C locale.
 */
#include "strings.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <locale>
#include <stdexcept>

namespace qvsdk {

const std::uint32_t macRomanUTF8[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 0x80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 0x88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 0x90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 0x98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // 0xA0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // 0xA8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // 0xB0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // 0xB8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // 0xC0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // 0xC8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // 0xD0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // 0xD8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // 0xE0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // 0xE8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // 0xF0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // 0xF8
};

std::string macroman_to_utf8(std::string_view text)
{
    // Every entry of the table is in the Basic Multilingual Plane, so one
    // wchar_t holds it on both systems.
    std::wstring wide(text.size(), L'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Bytes below 0x80 are ASCII and stand for themselves; the rest index the table from 0.
        // Byte 0x8A reads entry 10, 0x00E4, which becomes the two UTF-8 bytes C3 A4.
        wide[i] = static_cast<wchar_t>(byte < 0x80 ? byte : macRomanUTF8[byte - 0x80]);
    }
    return wstring_to_utf8(wide);
}

std::string ansi_to_utf8(std::string_view text)
{
    return std::string(text);
}

namespace detail {

std::string format_c(const char* format, ...)
{
    char buffer[512] = {};
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy, taken before that
    // call.
    va_copy(again, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);

    std::string result;
    // length leaves out the NUL: 511 characters still fit the buffer, 512 take the second pass.
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof buffer) {
        result.assign(buffer, static_cast<std::size_t>(length));
    } else if (length >= 0) {
        // Cut off in the buffer: format again into a string of the reported size
        // (plus the formatter's NUL, which is then dropped).
        result.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(result.data(), result.size(), format, again);
        result.pop_back();
    }
    va_end(again);
    // Tested only after va_end, so that the throw does not skip it.
    if (length < 0)
        throw std::length_error("string_format: formatting error");
    return result;
}

}  // namespace detail

bool icompare(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values other than EOF, and a plain char above 0x7F may
        // be negative; hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string string_lower(std::string text)
{
    std::use_facet<std::ctype<char>>(std::locale()).tolower(text.data(), text.data() + text.size());
    return text;
}

std::string string_upper(std::string text)
{
    std::use_facet<std::ctype<char>>(std::locale()).toupper(text.data(), text.data() + text.size());
    return text;
}

namespace {
bool is_space(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
}  // namespace

std::string_view ltrim(std::string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && is_space(text[first]))
        ++first;
    return text.substr(first);
}

std::string_view rtrim(std::string_view text)
{
    std::size_t end = text.size();
    // Testing end first keeps end - 1 from wrapping; text of nothing but whitespace ends as an
    // empty view.
    while (end > 0 && is_space(text[end - 1]))
        --end;
    return text.substr(0, end);
}

std::string_view trim(std::string_view text)
{
    return rtrim(ltrim(text));
}

}  // namespace qvsdk
