#include <string>
#include <vector>

#include "ui_test_support.h"
#include "qvsdk/ui/drawer.h"

namespace qvsdk::ui {
namespace {

// The measuring rule of the test layer at size 10: 5 units a character, 12 a
// line. A maximum of 0 means no limit in that direction.
class TextBoundsTest : public testing::window_test {
protected:
    void SetUp() override
    {
        window_test::SetUp();
        pen().set_text_font("Tahoma", 10.0f, font_weight::normal, font_style::normal, false, draw_aliasing::aliased);
    }
    drawer& pen() { return *win.get_drawer(); }
};

std::vector<int> as_list(const _vec2<int>& v)
{
    return {v.x, v.y};
}

std::vector<int> as_list(const ivec4& r)
{
    return {r.x, r.y, r.width, r.height};
}

TEST_F(TextBoundsTest, AZeroLimitMeasuresWithoutWrapping)
{
    const std::string text = "one two three four five six seven\neight";  // 33 and 5 characters
    struct limit {
        const char* name;
        _vec2<int> max_size;
        std::vector<int> size;
    };
    const limit cases[] = {
        {"no limit: one line per paragraph", {0, 0}, {165, 24}},
        {"no width limit with a height", {0, 12}, {165, 24}},
        {"wraps before the word that passes 100", {100, 0}, {90, 36}},
        {"wraps and keeps every line's height", {100, 12}, {90, 36}},
        {"a word longer than a line is cut", {12, 0}, {10, 228}},
        {"a limit wider than the text", {1000, 0}, {165, 24}},
    };
    for (const limit& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(as_list(pen().calc_text_size(text, c.max_size)), c.size);
        EXPECT_EQ(as_list(headless::drawer_of(win).last_max_size), as_list(c.max_size));
    }
}

TEST_F(TextBoundsTest, TheRectangleOfARangeSpansTheLinesItCovers)
{
    // "one two three four" at 50 units: "one two" / "three" / "four".
    const std::string text = "one two three four";
    struct range {
        const char* name;
        _vec2<int> chars;
        _vec2<int> max_size;
        std::vector<int> rect;
    };
    const range cases[] = {
        {"a word on the first line", {4, 7}, {0, 0}, {20, 0, 15, 12}},
        {"a word on a wrapped line", {8, 13}, {50, 0}, {0, 12, 25, 12}},
        {"a range across a line break", {4, 11}, {50, 0}, {0, 0, 35, 24}},
        {"only the space at a break", {7, 8}, {50, 0}, {0, 0, 0, 0}},
        {"an empty range", {3, 3}, {0, 0}, {0, 0, 0, 0}},
    };
    for (const range& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(as_list(pen().get_string_rect(text, c.chars, c.max_size)), c.rect);
    }
}

TEST_F(TextBoundsTest, RunsMeasureTheirCharactersAtTheirOwnSize)
{
    // "ab cd ef": "cd" at size 20 (10 a character, 22 a line), the rest at 10.
    const std::string text = "ab cd ef";
    text_full_format big;
    big.size = 20.0f;
    big.first = 3;
    big.end = 5;
    text_full_format unsized;  // size 0: the font's
    unsized.first = 0;
    unsized.end = 2;
    const std::vector<text_full_format> runs{unsized, big};

    EXPECT_EQ(as_list(pen().calc_text_size(text, {0, 0}, runs)), (std::vector<int>{50, 22}));
    // 30 units hold "ab " and not "cd": the big word wraps, and each line is
    // as high as its largest characters.
    EXPECT_EQ(as_list(pen().calc_text_size(text, {30, 0}, runs)), (std::vector<int>{20, 12 + 22 + 12}));
    EXPECT_EQ(as_list(pen().get_string_rect(text, {3, 5}, {0, 0}, runs)), (std::vector<int>{15, 0, 20, 22}));
    EXPECT_EQ(as_list(pen().get_string_rect(text, {6, 8}, {30, 0}, runs)), (std::vector<int>{0, 34, 10, 12}));
    // Without the runs the same text is measured in one size.
    EXPECT_EQ(as_list(pen().calc_text_size(text, {0, 0})), (std::vector<int>{40, 12}));
}

TEST_F(TextBoundsTest, AFontOfSizeZeroMeasuresNothingWide)
{
    pen().set_text_font("Tahoma", 0.0f, font_weight::normal, font_style::normal, false, draw_aliasing::aliased);
    EXPECT_EQ(as_list(pen().calc_text_size("a b c", {10, 0})), (std::vector<int>{0, 2}));
}

}  // namespace
}  // namespace qvsdk::ui
