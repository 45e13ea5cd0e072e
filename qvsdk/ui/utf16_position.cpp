#include "utf16_position.h"

#include <cstddef>

namespace qvsdk::ui {

namespace {

// The byte length of the sequence starting at text[i], or 1 when none starts
// there.
std::size_t sequence_length(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else if (lead >= 0xE0)
        length = lead <= 0xEF ? 3 : 1;
    else if (lead >= 0xC2)
        length = 2;
    if (i + length > text.size())
        return 1;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 1;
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
    for (std::size_t i = 0; i < text.size() && i < limit;) {
        const std::size_t length = sequence_length(text, i);
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

}  // namespace qvsdk::ui
