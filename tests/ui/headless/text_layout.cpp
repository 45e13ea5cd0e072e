/*
 * Splits text into lines and measures them from font sizes alone, without a real font. The text is
 * first turned into UTF-16 units, then each unit gets a font size, then paragraphs are cut at line
 * feeds and wrapped. Lines are half-open unit ranges, which size and range_rect measure from the
 * per-unit sizes. Line feeds and the spaces at which a line is wrapped belong to no line.
 */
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
    std::int32_t byte;  // where its character starts
};

// A stray continuation byte or an invalid lead counts as one byte, so the scan in units_of moves
// on by at least one.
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

// A character that takes two UTF-16 units gives two entries with the same start byte. For "a"
// followed by a four-byte character the starts are 0, 1 and 1.
std::vector<unit> units_of(std::string_view text)
{
    std::vector<unit> units;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::string_view one = text.substr(i, length);
        const std::int32_t count = utf16_position(one, static_cast<std::int32_t>(one.size()));
        for (std::int32_t k = 0; k < count; ++k)
            units.push_back({one == " ", one == "\n", static_cast<std::int32_t>(i)});
        i += length;
    }
    return units;
}

int round_to_int(float v)
{
    return static_cast<int>(std::lround(v));
}

}  // namespace

text_layout::text_layout(std::string_view text, const _vec2<int>& max_size, float font_size,
                         const std::vector<text_full_format>& runs)
    : base_height(line_height(font_size))
{
    const std::vector<unit> units = units_of(text);
    const auto total = static_cast<std::int32_t>(units.size());
    for (const unit& u : units)
        bytes.push_back(u.byte);
    // One entry past the last unit, so byte_of also works for the end position.
    bytes.push_back(static_cast<std::int32_t>(text.size()));
    // Each unit takes the size of the first run over it that has one.
    sizes.assign(units.size(), font_size);
    std::vector<bool> sized(units.size(), false);
    for (const text_full_format& run : runs) {
        if (run.size <= 0.0f)
            continue;
        // A run may be given backwards or reach past the text: first 5 and end 2 cover units 2 to
        // 4.
        const std::int32_t first = std::max(0, std::min(run.first, run.end));
        const std::int32_t end = std::min(total, std::max(run.first, run.end));
        for (std::int32_t i = first; i < end; ++i) {
            if (!sized[static_cast<std::size_t>(i)]) {
                sizes[static_cast<std::size_t>(i)] = run.size;
                sized[static_cast<std::size_t>(i)] = true;
            }
        }
    }
    const auto width_of = [&](std::int32_t i) { return char_advance(sizes[static_cast<std::size_t>(i)]); };

    std::int32_t start = 0;
    while (true) {
        std::int32_t stop = start;
        while (stop < total && !units[static_cast<std::size_t>(stop)].line_feed)
            ++stop;
        // One paragraph [start, stop), wrapped: a line takes the units that
        // fit the maximum width, at least one.
        std::int32_t s = start;
        // With "hello world", size 10 and a maximum of 40, eight units of 5 fit, the cut goes back
        // to the space at 5, and the lines are [0, 5) and [6, 11).
        while (max_size.x > 0) {
            std::int32_t fit = s;
            float used = 0.0f;
            // The test fit == s lets one unit through even if it is too wide, or the loop would
            // make no progress.
            while (fit < stop && (fit == s || used + width_of(fit) <= static_cast<float>(max_size.x))) {
                used += width_of(fit);
                ++fit;
            }
            if (fit >= stop)
                break;
            // The search starts at the first unit that did not fit, so a word that exactly fills
            // the line stays on it when a space follows.
            std::int32_t cut = fit;
            while (cut > s && !units[static_cast<std::size_t>(cut)].space)
                --cut;
            if (cut > s) {
                laid_out.push_back({s, cut});
                s = cut + 1;  // the space ends the line
            } else {
                laid_out.push_back({s, fit});
                s = fit;
            }
        }
        // Reached for an empty paragraph too, so empty text has one line and a text ending in a
        // line feed has an empty last line.
        laid_out.push_back({s, stop});
        if (stop >= total)
            break;
        start = stop + 1;
    }
}

float text_layout::span_width(std::int32_t first, std::int32_t end) const
{
    float width = 0.0f;
    for (std::int32_t i = first; i < end; ++i)
        width += char_advance(sizes[static_cast<std::size_t>(i)]);
    return width;
}

float text_layout::height_of(const line& l) const
{
    // The tallest unit's line; an empty line has the drawer's font.
    float height = l.first < l.end ? 0.0f : base_height;
    for (std::int32_t i = l.first; i < l.end; ++i)
        height = std::max(height, line_height(sizes[static_cast<std::size_t>(i)]));
    return height;
}

_vec2<int> text_layout::size() const
{
    float widest = 0.0f;
    float height = 0.0f;
    for (const line& l : laid_out) {
        widest = std::max(widest, span_width(l.first, l.end));
        height += height_of(l);
    }
    return {round_to_int(widest), round_to_int(height)};
}

ivec4 text_layout::range_rect(std::int32_t first, std::int32_t end) const
{
    bool any = false;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    float line_top = 0.0f;
    for (const line& l : laid_out) {
        const float line_bottom = line_top + height_of(l);
        const std::int32_t a = std::max(first, l.first);
        const std::int32_t b = std::min(end, l.end);
        if (a < b) {
            const float box_left = span_width(l.first, a);
            const float box_right = span_width(l.first, b);
            if (!any) {
                left = box_left, top = line_top, right = box_right;
                any = true;
            } else {
                left = std::min(left, box_left);
                right = std::max(right, box_right);
            }
            bottom = line_bottom;
        }
        line_top = line_bottom;
    }
    if (!any)
        return {0, 0, 0, 0};
    return {round_to_int(left), round_to_int(top), round_to_int(right - left), round_to_int(bottom - top)};
}

}  // namespace qvsdk::ui::headless
