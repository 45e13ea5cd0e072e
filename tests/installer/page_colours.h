#pragma once

// The colours the installer's theme gives its welcome page and its question
// popups, checked in a picture of either system's window: the same places in
// units, the same judgement of ink and fills (tests/support/ink_colour.h).
// `at(x, y)` reads the pixel at (x, y) of the window's client area, in units
// at 96 dots per inch.

#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ink_colour.h"
#include "tests/support/ink_lines.h"

namespace installer::testing {

namespace page_colours {

using ink_colour::FromUnit;
using ink_colour::Rgb;

// The theme's values.
const Rgb green = FromUnit(0.114f, 0.725f, 0.329f);       // titles, footer link, NEXT and YES
const Rgb intro = FromUnit(0.575f, 0.575f, 0.575f);       // the pages' texts and their link
const Rgb version = FromUnit(0.394f, 0.394f, 0.394f);     // the version line
const Rgb footer_text = FromUnit(0.494f, 0.494f, 0.494f);
const Rgb dark = FromUnit(0.071f, 0.071f, 0.071f);        // header, footer, popups
const Rgb button = FromUnit(0.141f, 0.141f, 0.141f);      // CANCEL and NO
const Rgb disabled = FromUnit(0.09f, 0.09f, 0.09f);       // BACK on the first page
const Rgb caption = FromUnit(0.4f, 0.4f, 0.4f);           // CANCEL, NO, and BACK disabled
const Rgb white = FromUnit(1.0f, 1.0f, 1.0f);             // NEXT and YES
const Rgb popup_text = FromUnit(0.784f, 0.784f, 0.784f);

// The welcome page's background behind its text: a picture, dark grey from
// 19 to 32.
const Rgb page = {26, 26, 26};

template <typename ColourAt>
struct reader {
    ColourAt at;
    std::string wrong;

    void add(const std::string& problem)
    {
        if (!problem.empty())
            wrong += (wrong.empty() ? "" : "; ") + problem;
    }
    void ink(const std::string& what, int left, int top, int right, int bottom, const Rgb& background,
             const Rgb& expected)
    {
        add(ink_colour::Mismatch(what, ink_colour::Of(left, top, right, bottom, background, at), expected,
                                 ink_colour::ink_tolerance));
    }
    void fill(const std::string& what, int left, int top, int right, int bottom, const Rgb& expected)
    {
        add(ink_colour::Mismatch(what + "'s fill", ink_colour::Fill(left, top, right, bottom, at), expected,
                                 ink_colour::fill_tolerance));
    }
    // A pill button of the footer or a popup, 30 high: its fill and its
    // caption's ink between its round ends.
    void pill(const std::string& what, int left, int top, int width, const Rgb& back, const Rgb& text)
    {
        fill(what, left + 15, top + 2, left + width - 15, top + 28, back);
        ink(what, left + 15, top + 2, left + width - 15, top + 28, back, text);
    }
};

template <typename ColourAt>
reader<ColourAt> read(ColourAt at)
{
    return {at, ""};
}

}  // namespace page_colours

// What is wrong with the colours of the welcome page, none of its buttons
// under the pointer, or nothing. Its text column holds six lines: the title's
// two in green, the introduction's two and the agreement with its link in
// grey, the version in a darker grey. The footer's sentence is grey, its link
// green; CANCEL and BACK (disabled) are dark with grey captions, I AGREE
// green with a white one.
template <typename ColourAt>
std::string welcome_page_colour_mismatch(ColourAt at)
{
    using namespace page_colours;
    auto r = read(at);
    const std::vector<ink_lines::Line> lines = ink_lines::Find(
        520, 64, 954, 560, [&](int x, int y) { return ink_colour::Distance(at(x, y), page) > 40; });
    const struct {
        const char* what;
        Rgb colour;
    } expected[] = {{"the title's first line", green}, {"the title's second line", green},
                    {"the introduction's first line", intro}, {"the introduction's second line", intro},
                    {"the agreement and its link", intro}, {"the version", version}};
    if (lines.size() != std::size(expected)) {
        r.add(std::to_string(lines.size()) + " lines of text on the page, not " + std::to_string(std::size(expected)));
    } else {
        for (std::size_t i = 0; i < lines.size(); ++i)
            r.ink(expected[i].what, lines[i].left, lines[i].top, lines[i].right + 1, lines[i].bottom + 1, page,
                  expected[i].colour);
    }
    r.ink("the footer's sentence", 28, 562, 178, 608, dark, footer_text);
    r.ink("the footer's link", 180, 577, 390, 592, dark, green);
    r.pill("CANCEL", 504, 570, 110, button, caption);
    r.pill("BACK", 644, 570, 110, disabled, caption);
    r.pill("I AGREE", 814, 570, 170, green, white);
    return r.wrong;
}

// What is wrong with the colours of a question popup of the installer, 400
// units wide and `height` high, with its side margin, or nothing: its dark
// background, its message in light grey below the picture, NO dark with a
// grey caption, YES green with a white one.
template <typename ColourAt>
std::string question_colour_mismatch(ColourAt at, int height, int margin)
{
    using namespace page_colours;
    auto r = read(at);
    r.fill("the popup", 0, 0, 400, 15, dark);
    r.ink("the message", margin, 64, 400 - margin, height - 70, dark, popup_text);
    r.pill("NO", 90, height - 50, 100, button, caption);
    r.pill("YES", 210, height - 50, 100, green, white);
    return r.wrong;
}

}  // namespace installer::testing
