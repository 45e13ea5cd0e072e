/*
 * Paints the installer's own widgets into the headless drawer and compares the logged shapes and
 * the colours and fonts left in the pen. The fixture fills theme::plugin_map before a test creates
 * its widget, so the expected colours are the installer's. Hover is either forced on the widget or
 * produced by moving the test pointer in window coordinates. The pen keeps what was set last, so a
 * check of it has to follow the paint it belongs to.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "installed_checkbox.h"
#include "installer_button.h"
#include "installer_test_support.h"
#include "installer_theme.h"
#include "break_line.h"
#include "link_button.h"
#include "progress_bar.h"
#include "rounded_button.h"
#include "widget_test_support.h"

namespace qvsdk::ui {
namespace {

using installer::testing::colour;
using strings = std::vector<std::string>;

class InstallerWidgets : public testing::widgets_test {
protected:
    void SetUp() override
    {
        widgets_test::SetUp();
        theme::plugin_map = BuildInstallerTheme();
    }

    bool drew(const strings& log, const std::string& line)
    {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

TEST_F(InstallerWidgets, RoundedButtonIsABarWithRoundEnds)
{
    RoundedButton button;
    LinkRoundedButtonTheme(button, false);
    button.create(win.get_root_widget(), {10, 10, 110, 30});
    button.set_text("BACK");
    // With a height of 30 the ends have r 15 and are drawn with radius 14. Their centres lie at 15
    // and 110 - 15 = 95, and the bar between them is 80 wide and 28 high, one unit in from top and
    // bottom.
    const strings shapes = only(paint(button), "draw_");
    EXPECT_EQ(shapes, (strings{"draw_circle 15 15 r 14", "draw_circle 95 15 r 14", "draw_rect 15 1 80 28",
                               "draw_text 0 0 110 30 BACK"}));
    EXPECT_EQ(pen().family, "tahoma");
    EXPECT_EQ(pen().align, text_align::center);
    EXPECT_EQ(pen().valign, text_valign::center);

    // An odd height: 25 gives r 12.5 and a drawn radius of 11.5, with the right centre at 60 - 13
    // = 47.
    RoundedButton odd;
    odd.create(win.get_root_widget(), {10, 50, 60, 25});
    // r 12.5 rounds to k 13.
    EXPECT_EQ(only(paint(odd), "draw_c"), (strings{"draw_circle 13 13 r 11.5", "draw_circle 47 13 r 11.5"}));
}

TEST_F(InstallerWidgets, RoundedButtonColoursFollowHoverAndDisabling)
{
    struct state {
        const char* name;
        bool hover;
        bool enabled;
        const char* fill;
        const char* text;
    };
    // The last row settles which state wins: a disabled button keeps its disabled fill and the
    // normal text colour even while hovered.
    const state states[] = {
        {"normal", false, true, "0.141 0.141 0.141 1.000", "0.400 0.400 0.400 1.000"},
        {"hovered", true, true, "0.216 0.216 0.216 1.000", "1.000 1.000 1.000 1.000"},
        {"disabled and hovered", true, false, "0.090 0.090 0.090 1.000", "0.400 0.400 0.400 1.000"},
    };
    for (const state& s : states) {
        SCOPED_TRACE(s.name);
        // A new button per row, so that no hover or disabling carries over from the row before.
        RoundedButton button;
        LinkRoundedButtonTheme(button, false);
        button.create(win.get_root_widget(), {10, 10, 110, 30});
        button.force_hover(s.hover);
        button.enable(s.enabled);
        paint(button);
        // The fill is set before the circles; the text colour stays set last.
        EXPECT_EQ(colour(pen().brush), s.fill);
        EXPECT_EQ(colour(pen().text_color), s.text);
    }
}

TEST_F(InstallerWidgets, ProgressBarFillsItsValueWithTheGradient)
{
    ProgressBar bar;
    bar.create(win.get_root_widget(), {0, 0, 424, 15});
    // At the initial value the track is painted alone, without a gradient of zero width.
    EXPECT_EQ(only(paint(bar), "draw_"), (strings{"draw_rect 0 0 424 15"}));
    EXPECT_EQ(colour(pen().brush), "0.000 0.000 0.000 1.000");

    // Kept as a starting count, so that the check below sees just the flush that SetValue causes.
    const int flushes = headless::platform_of(win).flushes;
    bar.SetValue(0.5f);
    EXPECT_EQ(headless::platform_of(win).flushes, flushes + 1);
    // Half of 424 is 212, painted over the full track.
    EXPECT_EQ(only(paint(bar), "draw_"),
              (strings{"draw_rect 0 0 424 15",
                       "draw_rect_gradient 0 0 212 15 (0.11,0.702,0.318,1) (0.059,0.376,0.169,1) 0"}));
    bar.SetValue(0.333f);
    // 424 * 0.333 is 141.19 and is cut to 141. The first 31 characters end at the opening bracket,
    // which leaves the colours out of this comparison.
    EXPECT_EQ(only(paint(bar), "draw_rect_gradient")[0].substr(0, 31), "draw_rect_gradient 0 0 141 15 (");
}

TEST_F(InstallerWidgets, BreakLineRunsThroughTheMiddle)
{
    // Half the height in whole numbers: 20 gives 10, and 15 gives 7, not 8.
    for (const auto& [height, y] : {std::pair{20, 10}, std::pair{15, 7}}) {
        BreakLine line;
        line.create(win.get_root_widget(), {0, 0, 300, height});
        EXPECT_EQ(only(paint(line), "draw_"), (strings{"draw_line 0 " + std::to_string(y) + " 300 " + std::to_string(y)}));
        EXPECT_EQ(colour(pen().pen_color), "0.204 0.204 0.204 1.000");
        EXPECT_EQ(pen().pen_width, 1.0f);
    }
}

TEST_F(InstallerWidgets, InstalledCheckboxShowsTheMarkOfItsStateInTheInstallerFont)
{
    InstalledCheckbox mark;
    mark.create(win.get_root_widget(), {0, 0, 424, 20});
    mark.set_type(check_box_type::box_caption_left, 10);
    mark.set_text("QV Pelorin for After Effects CC2017 installed.");
    // The strip of the installer: two frames of 18 by 18.
    EXPECT_EQ(testing::rect_of(mark.get_box_rect()), (std::vector<int>{0, 1, 18, 18}));
    // Holds if the mark takes no input or is disabled; either is enough to keep the user from
    // toggling it.
    EXPECT_FALSE(mark.takes_input() && mark.is_enabled());

    for (const bool selected : {false, true}) {
        mark.set_selected(selected);
        const strings drawn = only(paint(mark), "draw_");
        ASSERT_EQ(drawn.size(), 2u);
        // The frame is chosen by the source row: the unselected mark is read from y 0 of the
        // strip, the selected one from y 18.
        EXPECT_EQ(drawn[0], selected ? "draw_image 0 1 from 0 18 18 18" : "draw_image 0 1 from 0 0 18 18");
        // Compares the first ten characters only, so the position and wording of the caption are
        // left open.
        EXPECT_EQ(drawn[1].substr(0, 10), "draw_text ");
        EXPECT_EQ(pen().family, "tahoma");
        EXPECT_EQ(pen().size, 12.0f);
        EXPECT_EQ(pen().weight, font_weight::bold);
        // Full colour although the mark never takes input.
        EXPECT_EQ(colour(pen().text_color), "0.729 0.729 0.729 1.000");
    }
}

TEST_F(InstallerWidgets, LinkButtonUnderlinesAndPointsWhileHovered)
{
    LinkButton link;
    link.create(win.get_root_widget(), {20, 20, 200, 15});
    link.set_text("Quorvel Software License Agreement");
    // The link covers x 20 to 220 and y 20 to 35, so (30, 25) is inside it and (250, 150) further
    // down is outside.
    move_to({30, 25});
    // The underline is a value in the link's own theme that follows the hover, and the next paint
    // picks it up.
    EXPECT_TRUE(link.get_theme().get_style_value<bool>("button_text_underlined"));
    EXPECT_EQ(desktop().last_cursor, cursor::hand);
    paint(link);
    EXPECT_TRUE(pen().underline);

    move_to({250, 150});
    EXPECT_FALSE(link.get_theme().get_style_value<bool>("button_text_underlined"));
    EXPECT_EQ(desktop().last_cursor, cursor::arrow);

    // Hidden under the mouse: the hand goes.
    move_to({30, 25});
    // The hand has to be there first, or the arrow expected after hiding would prove nothing.
    ASSERT_EQ(desktop().last_cursor, cursor::hand);
    // No mouse move follows, so hiding the link has to bring the arrow back by itself.
    link.show(false);
    EXPECT_EQ(desktop().last_cursor, cursor::arrow);
}

TEST_F(InstallerWidgets, InstallerButtonFrameLightensUnderTheMouse)
{
    InstallerButton button;
    button.caption = "Browse";
    button.create(win.get_root_widget(), {20, 20, 100, 24});
    button.show(true);
    EXPECT_EQ(only(paint(button), "draw_"),
              (strings{"draw_rect 0 0 100 24", "draw_rect_border 0 0 100 24", "draw_text 0 0 100 24 Browse"}));
    EXPECT_EQ(colour(pen().brush), "0.212 0.212 0.212 1.000");
    EXPECT_EQ(colour(pen().pen_color), "0.400 0.400 0.400 1.000");
    EXPECT_EQ(pen().family, "Tahoma");

    move_to({30, 30});
    paint(button);
    EXPECT_EQ(colour(pen().pen_color), "0.600 0.600 0.600 1.000");

    // Disabled with the mouse still over it: the frame must drop from the hover colour 0.600 back
    // to 0.400.
    button.enable(false);
    paint(button);
    EXPECT_EQ(colour(pen().brush), "0.157 0.157 0.157 1.000");
    EXPECT_EQ(colour(pen().pen_color), "0.400 0.400 0.400 1.000");
    EXPECT_EQ(colour(pen().text_color), "0.831 0.831 0.831 0.500");
    move_to({250, 150});
    // Reads the member directly, without a paint, to see that the mouse leaving a disabled button
    // still leaves the normal frame colour.
    EXPECT_EQ(colour(button.border_color), "0.400 0.400 0.400 1.000");
}

}  // namespace
}  // namespace qvsdk::ui
