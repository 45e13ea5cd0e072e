#pragma once

// The lines of text a picture shows, found from its pixels alone: the rows
// with ink one after another make a line, and a row without ink ends one. Both
// native layers' tests read their screenshots this way; each says what ink is.

#include <algorithm>
#include <vector>

namespace ink_lines {

// A line as the picture shows it: its rows and the columns its ink spans, all
// inclusive.
struct Line {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    int Width() const { return right - left + 1; }
};

// The lines of ink in the columns [left, right) of the rows [top, bottom), top
// to bottom; `isInk(x, y)` tells whether a pixel differs from the background.
template <typename IsInk>
std::vector<Line> Find(int left, int top, int right, int bottom, IsInk isInk)
{
    std::vector<Line> lines;
    bool inLine = false;
    for (int y = top; y < bottom; ++y) {
        int first = -1, last = -1;
        for (int x = left; x < right; ++x) {
            if (!isInk(x, y))
                continue;
            if (first < 0)
                first = x;
            last = x;
        }
        if (first < 0) {
            inLine = false;
            continue;
        }
        if (!inLine) {
            lines.push_back({y, y, first, last});
            inLine = true;
            continue;
        }
        Line& line = lines.back();
        line.bottom = y;
        line.left = std::min(line.left, first);
        line.right = std::max(line.right, last);
    }
    return lines;
}

}  // namespace ink_lines
