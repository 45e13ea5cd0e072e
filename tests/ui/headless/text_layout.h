#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "qvsdk/ui/draw_types.h"
#include "qvsdk/utils/vector_math.h"

namespace qvsdk::ui::headless {

// The test layer's text layout: every UTF-16 unit is half its font size wide
// and a line is as high as its largest font size plus 2 (headless.h); lines
// break at line feeds and, when the maximum width is not 0, before the first
// word that would pass it (a word longer than a line is cut). A maximum of 0
// means no limit; the height is never cut.
class text_layout {
public:
    struct line {
        std::int32_t first;  // UTF-16 units of the text
        std::int32_t end;
    };

    // Runs (positions in UTF-16 units) give their characters their own size;
    // a run of size 0 keeps the font's.
    text_layout(std::string_view text, const _vec2<int>& max_size, float font_size,
                const std::vector<text_full_format>& runs = {});

    const std::vector<line>& lines() const { return laid_out; }
    // The byte of the text where the character holding a unit starts; the
    // text's size for the end.
    std::int32_t byte_of(std::int32_t unit) const { return bytes[static_cast<std::size_t>(unit)]; }
    _vec2<int> size() const;
    // The box around the parts of the lines that the units [first, end)
    // cover; all zero when they cover nothing.
    ivec4 range_rect(std::int32_t first, std::int32_t end) const;

private:
    float span_width(std::int32_t first, std::int32_t end) const;
    float height_of(const line& l) const;

    float base_height;
    std::vector<float> sizes;  // per unit
    std::vector<std::int32_t> bytes;  // per unit, and the end
    std::vector<line> laid_out;
};

}  // namespace qvsdk::ui::headless
