/*
 * Walks UTF-8 text one sequence at a time, either to count UTF-16 units up to a byte position or
 * to convert the whole text. Both functions take their steps from sequence_length() and treat a
 * result of 0 alike, one unit for one byte, which keeps counted positions valid as indexes into
 * the converted text. A change to the stepping in one must be made in the other.
 */
#include "utf16_position.h"

#include <cstddef>

namespace qvsdk::ui {

namespace {

// The byte length of the well-formed sequence starting at text[i], or 0 when
// none starts there.
std::size_t sequence_length(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // The second byte's range rules out overlong forms, surrogates and code
    // points past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        // Continuation bytes, 0xC0, 0xC1 and everything from 0xF5 up can't lead a sequence.
        return 0;
    }
    // The length test comes first so that byte(1) is not read past the end of a cut sequence.
    if (i + length > text.size() || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

}  // namespace

std::int32_t utf16_position(std::string_view text, std::int32_t byte_position)
{
    if (byte_position <= 0)
        return 0;
    const std::size_t limit = static_cast<std::size_t>(byte_position);
    std::int32_t units = 0;
    // A position inside a character counts that character whole: for the bytes C3 A9, position 1
    // already gives 1.
    for (std::size_t i = 0; i < text.size() && i < limit;) {
        const std::size_t length = sequence_length(text, i);
        units += length == 4 ? 2 : 1;
        i += length == 0 ? 1 : length;
    }
    return units;
}

std::u16string utf16_text(std::string_view text)
{
    std::u16string result;
    // No sequence yields more units than it has bytes, so this is enough for the whole result.
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequence_length(text, i);
        if (length == 0) {
            result.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        static constexpr unsigned char lead_bits[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
        char32_t c = static_cast<unsigned char>(text[i]) & lead_bits[length];
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 here; its upper ten bits 0x3D give 0xD83D and its lower ten
            // bits 0x200 give 0xDE00.
            c -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(c));
        }
        i += length;
    }
    return result;
}

}  // namespace qvsdk::ui
