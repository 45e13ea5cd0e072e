#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qvsdk/ui/draw_types.h"

namespace qvsdk::ui {

// What a piece of the text label's markup reads as: the plain text to draw and
// its formatted runs, the last run always being the format left open at the
// end (often empty).
struct markup_text {
    std::string text;
    std::vector<text_full_format> runs;
};

// Reads the small HTML-like markup of text labels: paragraphs, b, i, u, font
// (face, size, color), ul and li, br, and a with href. Tag names are
// case-sensitive, unknown tags are ignored, text after the last tag is not
// shown, and nothing ever fails. The base format is the given font family
// and size, normal weight and style, the drawer's text colour, no link.
markup_text read_markup(std::string_view markup, std::string_view family, float size);

}  // namespace qvsdk::ui
