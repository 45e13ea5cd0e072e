#pragma once

// Reading the installer's words off a picture of its window: the test draws
// the expected text itself, with the toolkit and the installer's theme in a
// window of its own, and looks for the same shapes in the picture. A
// different sentence, or the same one in another look, does not match.

#include <string>
#include <vector>

#include "win32_test_support.h"

namespace installer::testing {

// The label looks of the installer's pages; result_line: a line of the
// installing page's results, its mark (a red cross) and its caption.
enum class label_look { title, intro, result_line };

// Where the text's pixels are, as the installer's label of that look and
// width (in units) draws it at this program's resolution.
struct words {
    std::string text;
    int width = 0;
    int height = 0;
    std::vector<bool> ink;
};
words drawn_words(const std::string& text, label_look look, int width_units);

// Whether the picture shows the words with their left edge within a few
// pixels of `left`, anywhere from row `top` to row `bottom`: nearly every
// pixel of the text where the picture has one, and few others beside them.
bool shows(const win32_test::Image& picture, const words& expected, int left, int top, int bottom);

}  // namespace installer::testing
