/*
 * Paints a generic panel twice, first with no style and then with a background and border width
 * set, and compares the drawing log and the pen.
 */
#include <string>
#include <vector>

#include "widget_test_support.h"
#include "qvsdk/ui/widgets/generic_panel.h"

namespace qvsdk::ui {
namespace {

using strings = std::vector<std::string>;

class PanelTest : public testing::widgets_test {};

TEST_F(PanelTest, AnUnstyledPanelIsMagentaWithAnInvisibleBorder)
{
    generic_panel panel;
    panel.create(win.get_root_widget(), {5, 5, 80, 40});
    EXPECT_EQ(paint(panel), (strings{"start_draw Widget -100000 -100000 100000 100000", "draw_rect 0 0 80 40",
                                     "draw_rect_border 0 0 80 40", "end_draw Widget"}));
    // Red and blue at 1 with no green make the magenta; the border is still drawn, at alpha 0.
    EXPECT_FLOAT_EQ(pen().brush.red, 1.0f);
    EXPECT_FLOAT_EQ(pen().brush.green, 0.0f);
    EXPECT_FLOAT_EQ(pen().brush.blue, 1.0f);
    EXPECT_FLOAT_EQ(pen().pen_color.alpha, 0.0f);

    panel.set_background({0.1f, 0.2f, 0.3f, 1.0f});
    panel.get_theme().set_style_value("default_border_width", 3.0f);
    paint(panel);
    EXPECT_FLOAT_EQ(pen().brush.blue, 0.3f);
    EXPECT_FLOAT_EQ(pen().pen_width, 3.0f);
}

}  // namespace
}  // namespace qvsdk::ui
