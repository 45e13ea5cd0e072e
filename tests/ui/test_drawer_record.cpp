/*
 * Draws through a window's drawer and then reads the list of calls that the headless layer
 * recorded for that window. One test changes colours, pen and text settings between calls and
 * looks for the settings of the moment in each record, another follows how text is broken into
 * lines at a width limit, and the last looks at which widget a call is tied to inside and outside
 * a paint. Records are largely found by index, so the list has to start empty.
 */
#include <string>
#include <vector>

#include "ui_test_support.h"
#include "qvsdk/ui/bitmap.h"
#include "qvsdk/ui/drawer.h"

namespace qvsdk::ui {
namespace {

using strings = std::vector<std::string>;

// What widget tests read back of the test layer's drawer: every call keeps
// the state it was made with, not the state the drawer ends in.
class DrawerRecordTest : public testing::window_test {
protected:
    void SetUp() override
    {
        window_test::SetUp();
        // Drops whatever was recorded while the base fixture set itself up, so that index 0 is the
        // first call of the test. The base therefore has to run first.
        calls().clear();
    }
    drawer& pen() { return *win.get_drawer(); }
    // Returns the live list, not a copy. A reference to an element lasts only until the next
    // recorded call or clear(), as the vector may then move or drop its elements.
    std::vector<headless::draw_call>& calls() { return headless::drawer_of(win).calls; }
};

bool same(const vec4& a, const vec4& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

TEST_F(DrawerRecordTest, EachCallKeepsItsOwnColoursPenAndPosition)
{
    const vec4 red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 0.5f}, grey{0.5f, 0.5f, 0.5f, 1};
    pen().set_brush_color(red);
    pen().draw_rect({1, 2, 3, 4});
    // Changed between two calls of the same kind: a record that looked the brush up late would
    // show green for the first rectangle too.
    pen().set_brush_color(green);
    pen().set_pen_color(blue, 2.0f);
    pen().set_pen_style(pen_style::dotted, draw_aliasing::antialiased);
    pen().draw_rect({5, 6, 7, 8});
    pen().draw_line({1, 1}, {9, 9});
    pen().set_pen_color(grey, 1.0f);
    pen().set_pen_style(pen_style::solid, draw_aliasing::aliased);
    pen().draw_rect_border({0, 0, 10, 10});
    pen().set_text_color(blue);
    pen().set_text_font("Verdana", 12.0f, font_weight::bold, font_style::italic, true, draw_aliasing::aliased);
    pen().set_text_format(text_align::right, text_valign::bottom);
    pen().draw_text({3, 4, 100, 20}, "hi");
    pen().draw_rect_gradient({0, 0, 4, 4}, red, green, orientation::vertical);
    const std::vector<bezier_segment> curve{{{0, 0}, {1, 0}, {3, 4}, {4, 4}}};
    pen().draw_bezier_gradient(curve, green, blue);
    pen().draw_geometry_gradient({0, 0, 4, 4}, std::vector<_vec2<int>>{{0, 0}, {4, 4}}, blue, grey,
                                 orientation::horizontal);
    pen().draw_geometry_gradient({0, 0, 4, 4}, curve, grey, red, orientation::vertical);

    // The setters leave no record of their own: two rectangles, a line, a border, a text and four
    // gradients make 9, at indexes 0 to 8 in the order made.
    ASSERT_EQ(calls().size(), 9u);
    const headless::draw_call& first = calls()[0];
    EXPECT_EQ(first.op, "draw_rect");
    EXPECT_EQ(first.at, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(same(first.brush, red));

    const headless::draw_call& second = calls()[1];
    EXPECT_EQ(second.at, (std::vector<int>{5, 6, 7, 8}));
    EXPECT_TRUE(same(second.brush, green));

    const headless::draw_call& line = calls()[2];
    EXPECT_EQ(line.op, "draw_line");
    EXPECT_EQ(line.at, (std::vector<int>{1, 1, 9, 9}));
    EXPECT_TRUE(same(line.pen_color, blue));
    EXPECT_FLOAT_EQ(line.pen_width, 2.0f);
    EXPECT_EQ(line.pen, pen_style::dotted);
    EXPECT_EQ(line.pen_aliasing, draw_aliasing::antialiased);

    const headless::draw_call& border = calls()[3];
    EXPECT_TRUE(same(border.pen_color, grey));
    EXPECT_EQ(border.pen, pen_style::solid);
    EXPECT_FLOAT_EQ(border.pen_width, 1.0f);

    const headless::draw_call& text = calls()[4];
    EXPECT_EQ(text.text, "hi");
    EXPECT_TRUE(same(text.text_color, blue));
    EXPECT_EQ(text.family, "Verdana");
    EXPECT_FLOAT_EQ(text.size, 12.0f);
    EXPECT_EQ(text.weight, font_weight::bold);
    EXPECT_EQ(text.style, font_style::italic);
    EXPECT_TRUE(text.underline);
    EXPECT_EQ(text.align, text_align::right);
    EXPECT_EQ(text.valign, text_valign::bottom);

    // Gradients keep the two colours they were given.
    const vec4 ends[][2] = {{red, green}, {green, blue}, {blue, grey}, {grey, red}};
    // The gradients sit at indexes 5 to 8, in the order of the pairs in ends: i = 2 is the
    // geometry given as points, blue to grey.
    for (std::size_t i = 0; i < 4; ++i) {
        const headless::draw_call& gradient = calls()[5 + i];
        SCOPED_TRACE(gradient.op);
        ASSERT_EQ(gradient.gradient.size(), 2u);
        EXPECT_TRUE(same(gradient.gradient[0], ends[i][0]));
        EXPECT_TRUE(same(gradient.gradient[1], ends[i][1]));
    }
}

TEST_F(DrawerRecordTest, TextIsLaidOutWithinTheLimitsOfItsCall)
{
    // Size 10: 5 units a character.
    pen().set_text_font("Tahoma", 10.0f, font_weight::normal, font_style::normal, false, draw_aliasing::aliased);
    const std::string text = "one two three";

    // The 13 characters take 65 units. A limit of 40 holds eight characters, so the line breaks
    // after "one two" (35 units) and the space at the break is dropped; a limit of 30 is too small
    // for that and gives three lines.
    pen().draw_text({0, 0, 40, 12}, text);
    pen().draw_text({0, 0, 1000, 12}, text);
    pen().calc_text_size(text, {30, 100});
    // A width of 0 stands for no limit, so the text is expected back as one line.
    pen().calc_text_size(text, {0, 0});
    pen().get_string_rect(text, {4, 7}, {50, 0});
    pen().draw_clipped_text({0, 0, 10, 10}, {0, 0, 5, 5}, text);

    ASSERT_EQ(calls().size(), 6u);
    EXPECT_EQ(calls()[0].lines, (strings{"one two", "three"}));
    EXPECT_EQ(calls()[0].limit.x, 40);
    EXPECT_EQ(calls()[1].lines, strings{text});
    EXPECT_EQ(calls()[2].op, "calc_text_size");
    EXPECT_EQ(calls()[2].lines, (strings{"one", "two", "three"}));
    EXPECT_EQ(calls()[2].limit.x, 30);
    EXPECT_EQ(calls()[2].limit.y, 100);
    EXPECT_EQ(calls()[3].lines, strings{text});
    EXPECT_EQ(calls()[4].op, "get_string_rect");
    EXPECT_EQ(calls()[4].at, (std::vector<int>{4, 7}));
    EXPECT_EQ(calls()[4].lines, (strings{"one two", "three"}));
    // Clipped text stays on one line.
    EXPECT_EQ(calls()[5].lines, strings{text});
    EXPECT_EQ(calls()[5].at, (std::vector<int>{0, 0, 10, 10, 0, 0, 5, 5}));

    // Lines keep whole characters of any width.
    calls().clear();
    // Ten units hold two characters, counted per UTF-8 character and not per byte. The first word
    // has three characters and is split after two, though these take three bytes; the last word
    // has exactly two and fits.
    pen().draw_text({0, 0, 10, 0}, "\xC3\xA9t\xC3\xA9 \xE4\xB8\x96!");
    EXPECT_EQ(calls()[0].lines, (strings{"\xC3\xA9t", "\xC3\xA9", "\xE4\xB8\x96!"}));
}

TEST_F(DrawerRecordTest, CallsInsideAPaintNameTheWidgetBeingDrawn)
{
    widget panel;
    panel.set_name("panel");
    panel.create(win.get_root_widget(), {10, 10, 50, 50});
    event_manager::instance().add_event(&panel, &panel, event_type::draw,
                                        [&](const event_info&) { pen().draw_rect({0, 0, 50, 50}); });
    win.process_draw(&panel, {-1000, -1000, 1000, 1000});
    const headless::draw_call* found = nullptr;
    for (const headless::draw_call& call : calls()) {
        // The paint may record other calls too, so the handler's own is picked out by operation
        // and numbers. The pointer stays valid because nothing is drawn or cleared before its last
        // use.
        if (call.op == "draw_rect" && call.at == std::vector<int>{0, 0, 50, 50})
            found = &call;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->target, &panel);

    bitmap image;
    image.create({4, 3}, image_alpha::straight);
    image.unlock(image.lock());
    calls().clear();
    // Made outside a paint, so no widget is current and the target is expected to be null. The
    // recorded size is that of the bitmap, 4 by 3.
    pen().draw_image({2, 3}, image);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].target, nullptr);
    EXPECT_EQ(calls()[0].image_size.x, 4);
    EXPECT_EQ(calls()[0].image_size.y, 3);
}

}  // namespace
}  // namespace qvsdk::ui
