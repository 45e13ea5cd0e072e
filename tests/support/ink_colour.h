#pragma once

// The colours a picture shows things in, judged from its pixels alone: the
// ink of a line of text and the fill of a button. Text may be antialiased: a
// stroke's edge blends its ink into the background, and only its core shows
// the ink itself. So the ink is read from the pixels that stand out from the
// background the most. Both native layers' tests judge colours this way; each
// says how to read a pixel of its pictures.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ink_lines.h"

namespace ink_colour {

// 8 bits a channel, as the screen shows a colour.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// A toolkit colour (0 to 1 a channel) as the screen shows it.
inline Rgb FromUnit(float r, float g, float b)
{
    const auto channel = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    return {channel(r), channel(g), channel(b)};
}

// 0xRRGGBB.
inline Rgb FromPacked(std::uint32_t c)
{
    return {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF)};
}

// How far a colour seen may be from the one expected. Text: the strongest
// pixels of Wine's antialiased Tahoma at 11 units fall up to 10 short of the
// ink (GNUstep draws it unblended); a colour with red and blue swapped, or
// another of the theme's, is 50 or more away. Fills are drawn flat and differ
// only in rounding.
constexpr int ink_tolerance = 16;
constexpr int fill_tolerance = 2;

// The largest difference of a channel.
inline int Distance(const Rgb& a, const Rgb& b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

inline std::string Text(const Rgb& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// The ink of an area and how many pixels showed it.
struct Ink {
    Rgb colour;
    int pixels = 0;
};

// The ink of the area [left, right) x [top, bottom) over the background: the
// mean of the pixels at least nineteen twentieths as far from the background
// as the farthest one, the cores of the strokes. No pixel further than
// `threshold` from the background: no ink (0 pixels).
template <typename ColourAt>
Ink Of(int left, int top, int right, int bottom, const Rgb& background, ColourAt colourAt, int threshold = 30)
{
    int farthest = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            farthest = std::max(farthest, Distance(colourAt(x, y), background));
    Ink ink;
    if (farthest <= threshold)
        return ink;
    long sum[3] = {0, 0, 0};
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const Rgb c = colourAt(x, y);
            if (Distance(c, background) * 20 < farthest * 19)
                continue;
            sum[0] += c.r;
            sum[1] += c.g;
            sum[2] += c.b;
            ++ink.pixels;
        }
    }
    const auto mean = [&](long s) { return static_cast<int>((s + ink.pixels / 2) / ink.pixels); };
    ink.colour = {mean(sum[0]), mean(sum[1]), mean(sum[2])};
    return ink;
}

// The colour most pixels of the area show: a button's fill around its caption.
template <typename ColourAt>
Rgb Fill(int left, int top, int right, int bottom, ColourAt colourAt)
{
    std::map<std::tuple<int, int, int>, int> counts;
    std::tuple<int, int, int> mode{0, 0, 0};
    int most = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const Rgb c = colourAt(x, y);
            const int n = ++counts[{c.r, c.g, c.b}];
            if (n > most) {
                most = n;
                mode = {c.r, c.g, c.b};
            }
        }
    }
    return {std::get<0>(mode), std::get<1>(mode), std::get<2>(mode)};
}

// What is wrong with a colour seen, or nothing: within `tolerance` of the one
// expected in every channel.
inline std::string Mismatch(const std::string& what, const Rgb& seen, const Rgb& expected, int tolerance)
{
    if (Distance(seen, expected) <= tolerance)
        return "";
    return what + " is " + Text(seen) + ", not " + Text(expected);
}

inline std::string Mismatch(const std::string& what, const Ink& seen, const Rgb& expected, int tolerance)
{
    if (seen.pixels == 0)
        return what + " shows no ink";
    return Mismatch(what + "'s ink", seen.colour, expected, tolerance);
}

// The share of the ink in a pixel that blends the ink into the background:
// 0 for the background, 1 for the ink; -1 for a pixel of another colour, no
// such blend within the tolerance.
inline double Share(const Rgb& pixel, const Rgb& background, const Rgb& ink, int tolerance = ink_tolerance)
{
    const double d[3] = {static_cast<double>(pixel.r - background.r), static_cast<double>(pixel.g - background.g),
                         static_cast<double>(pixel.b - background.b)};
    const double e[3] = {static_cast<double>(ink.r - background.r), static_cast<double>(ink.g - background.g),
                         static_cast<double>(ink.b - background.b)};
    const double length = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    const double share = length > 0 ? std::clamp((d[0] * e[0] + d[1] * e[1] + d[2] * e[2]) / length, 0.0, 1.0) : 0.0;
    for (int c = 0; c < 3; ++c) {
        if (std::abs(d[c] - share * e[c]) > tolerance)
            return -1.0;
    }
    return share;
}

// What is wrong with the underline that the pointer adds to a line of text,
// or nothing. `before` and `after` read the pictures without and with it, the
// area [left, right) x [top, bottom) holding the one line. The pixels that
// change lie in at most three rows under the line's body (below three fifths
// of its ink's height), within its width, each a blend of the ink into the
// background; in those rows a line of the ink runs under nine in ten of the
// columns the text spans (a column holds it when its pixels' shares of the
// ink add up to two fifths of a pixel: an underline thinner than a pixel is
// drawn blended into two rows), where before it ran under at most half of
// them (where descenders cross it).
template <typename Before, typename After>
std::string UnderlineMismatch(int left, int top, int right, int bottom, const Rgb& background, const Rgb& ink,
                              Before before, After after)
{
    const std::vector<ink_lines::Line> text = ink_lines::Find(
        left, top, right, bottom, [&](int x, int y) { return Distance(before(x, y), background) > 30; });
    if (text.size() != 1)
        return std::to_string(text.size()) + " lines of text where one should be";
    const ink_lines::Line& line = text.front();
    int first_row = bottom;
    int last_row = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const Rgb now = after(x, y);
            if (Distance(now, before(x, y)) <= 2)
                continue;
            if (x < line.left - 3 || x > line.right + 3)
                return "a pixel changes at " + std::to_string(x) + ", " + std::to_string(y) +
                       ", outside the text's columns " + std::to_string(line.left) + " to " +
                       std::to_string(line.right);
            if (Share(now, background, ink) < 0)
                return "a pixel of the underline at " + std::to_string(x) + ", " + std::to_string(y) + " is " +
                       Text(now) + ", no blend of the ink " + Text(ink) + " into the background";
            first_row = std::min(first_row, y);
            last_row = std::max(last_row, y);
        }
    }
    if (last_row < 0)
        return "nothing changes: no underline";
    if (last_row - first_row > 2)
        return "rows " + std::to_string(first_row) + " to " + std::to_string(last_row) + " change, not a line";
    const int body = line.top + (line.bottom - line.top + 1) * 3 / 5;
    if (first_row < body)
        return "the line at row " + std::to_string(first_row) + " crosses the text's body (rows " +
               std::to_string(line.top) + " to " + std::to_string(line.bottom) + ")";
    const auto columns_held = [&](auto colourAt) {
        int held = 0;
        for (int x = line.left; x <= line.right; ++x) {
            double sum = 0;
            for (int y = first_row; y <= last_row; ++y)
                sum += std::max(Share(colourAt(x, y), background, ink), 0.0);
            held += sum >= 0.4 ? 1 : 0;
        }
        return held;
    };
    const int width = line.Width();
    const int under = columns_held(after);
    if (under * 10 < width * 9)
        return "the line runs under " + std::to_string(under) + " of the text's " + std::to_string(width) + " columns";
    const int without = columns_held(before);
    if (without * 2 > width)
        return "before, a line ran under " + std::to_string(without) + " of the text's " + std::to_string(width) +
               " columns";
    return "";
}

}  // namespace ink_colour
