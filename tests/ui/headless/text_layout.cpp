#include "text_layout.h"

#include <algorithm>
#include <cmath>

#include "headless.h"
#include "qvsdk/ui/utf16_position.h"

namespace qvsdk::ui::headless {

namespace {

struct unit {
    bool space;
    bool line_feed;
};

std::size_t sequence_length(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

std::vector<unit> units_of(std::string_view text)
{
    std::vector<unit> units;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::string_view one = text.substr(i, length);
        const std::int32_t count = utf16_position(one, static_cast<std::int32_t>(one.size()));
        for (std::int32_t k = 0; k < count; ++k)
            units.push_back({one == " ", one == "\n"});
        i += length;
    }
    return units;
}

int round_to_int(float v)
{
    return static_cast<int>(std::lround(v));
}

}  // namespace

text_layout::text_layout(std::string_view text, const _vec2<int>& max_size, float font_size)
    : advance(char_advance(font_size)), height(line_height(font_size))
{
    const std::vector<unit> units = units_of(text);
    const auto total = static_cast<std::int32_t>(units.size());
    // Columns per line; none without a limit or without a width per column.
    const std::int32_t columns = max_size.x > 0 && advance > 0.0f
                                     ? std::max(1, static_cast<std::int32_t>(static_cast<float>(max_size.x) / advance))
                                     : 0;
    std::int32_t start = 0;
    while (true) {
        std::int32_t stop = start;
        while (stop < total && !units[static_cast<std::size_t>(stop)].line_feed)
            ++stop;
        // One paragraph [start, stop), wrapped.
        std::int32_t s = start;
        while (columns > 0 && stop - s > columns) {
            std::int32_t cut = s + columns;
            while (cut > s && !units[static_cast<std::size_t>(cut)].space)
                --cut;
            if (cut > s) {
                laid_out.push_back({s, cut});
                s = cut + 1;  // the space ends the line
            } else {
                laid_out.push_back({s, s + columns});
                s += columns;
            }
        }
        laid_out.push_back({s, stop});
        if (stop >= total)
            break;
        start = stop + 1;
    }
}

_vec2<int> text_layout::size() const
{
    std::int32_t widest = 0;
    for (const line& l : laid_out)
        widest = std::max(widest, l.end - l.first);
    return {round_to_int(static_cast<float>(widest) * advance),
            round_to_int(static_cast<float>(laid_out.size()) * height)};
}

ivec4 text_layout::range_rect(std::int32_t first, std::int32_t end) const
{
    bool any = false;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    for (std::size_t i = 0; i < laid_out.size(); ++i) {
        const line& l = laid_out[i];
        const std::int32_t a = std::max(first, l.first);
        const std::int32_t b = std::min(end, l.end);
        if (a >= b)
            continue;
        const float box_left = static_cast<float>(a - l.first) * advance;
        const float box_right = static_cast<float>(b - l.first) * advance;
        const float box_top = static_cast<float>(i) * height;
        if (!any) {
            left = box_left, top = box_top, right = box_right, bottom = box_top + height;
            any = true;
        } else {
            left = std::min(left, box_left);
            right = std::max(right, box_right);
            bottom = box_top + height;
        }
    }
    if (!any)
        return {0, 0, 0, 0};
    return {round_to_int(left), round_to_int(top), round_to_int(right - left), round_to_int(bottom - top)};
}

}  // namespace qvsdk::ui::headless
