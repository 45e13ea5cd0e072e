/*
 * Checks the check box's layout, value binding, events, image frames and borders by painting it
 * and reading back the recorded drawing calls. The fixture puts one box of 200 by 30 at 10, 10 in
 * a window, so the point 100, 25 used for clicks and hovering falls inside it. Input reaches the
 * box only after set_pointer has bound it to a bool, which is why most tests bind one first.
 * Rectangles and drawing positions are relative to the box, not to the window.
 */
#include <string>
#include <vector>

#include "widget_test_support.h"
#include "qvsdk/ui/widgets/check_box.h"

namespace qvsdk::ui {
namespace {

using strings = std::vector<std::string>;
using testing::rect_of;
using testing::fired;

class CheckBoxTest : public testing::widgets_test {
protected:
    void SetUp() override
    {
        // The base set-up runs first, before the box is created under the window's root widget.
        widgets_test::SetUp();
        box.create(win.get_root_widget(), {10, 10, 200, 30});
    }

    // The source row of the box image in the last paint, or "none".
    std::string drawn_frame()
    {
        // The whole recorded call is returned, so a comparison covers the place in the widget as
        // well as the source rectangle.
        const strings images = only(paint(box), "draw_image");
        return images.empty() ? "none" : images.front();
    }

    check_box box;
};

TEST_F(CheckBoxTest, EveryLayoutPlacesBoxAndCaptionInTheWidth)
{
    // The default strip is 14 wide with frames 14 high; "Caption!" measures
    // 44 by 13 in the test layer; the widget is 200 by 30 with a gap of 5.
    box.set_text("Caption!");
    struct layout {
        check_box_type type;
        int box_x;
        int caption_x;
    };
    // Box, gap and caption take 14 + 5 + 44 = 63. Right-aligned they start at 200 - 63 = 137,
    // centred at 137 / 2 = 68 with the half dropped, and the second part follows after the first
    // and the gap: 68 + 14 + 5 = 87. Vertically (30 - 14) / 2 and (30 - 13) / 2 both give 8.
    const layout layouts[] = {
        {check_box_type::box_caption_left, 0, 19},
        {check_box_type::box_caption_right, 137, 156},
        {check_box_type::box_caption_centred, 68, 87},
        {check_box_type::box_left_caption_right_edge, 0, 156},
        {check_box_type::caption_box_left, 49, 0},
        {check_box_type::caption_box_right, 186, 137},
        {check_box_type::caption_box_centred, 117, 68},
        {check_box_type::caption_left_box_right_edge, 186, 0},
    };
    for (const layout& l : layouts) {
        SCOPED_TRACE(static_cast<int>(l.type));
        box.set_type(l.type, 5);
        EXPECT_EQ(rect_of(box.get_box_rect()), (std::vector<int>{l.box_x, 8, 14, 14}));
        EXPECT_EQ(rect_of(box.get_text_rect()), (std::vector<int>{l.caption_x, 8, 44, 13}));
    }

    // A type outside the table keeps the positions but is stored.
    box.set_type(check_box_type::box_caption_right, 5);
    // The valid type set just before gives known positions, 137 and 156, that have to survive this
    // call.
    box.set_type(static_cast<check_box_type>(8), 5);
    EXPECT_EQ(box.get_box_rect().x, 137);
    EXPECT_EQ(box.get_text_rect().x, 156);
    EXPECT_EQ(static_cast<int>(box.get_type()), 8);
}

TEST_F(CheckBoxTest, AnEmptyCaptionTakesNoGap)
{
    box.set_type(check_box_type::box_caption_left, 30);
    EXPECT_EQ(box.get_box_rect().x, 0);
    // With the gap of 30 counted the caption would start at 44; it starts at 14, right behind the
    // box.
    EXPECT_EQ(box.get_text_rect().x, 14);
    EXPECT_EQ(box.get_text_rect().width, 0);
}

TEST_F(CheckBoxTest, ANewBoxIgnoresClicksUntilAValueIsBound)
{
    box.set_text("Caption!");
    EXPECT_FALSE(box.takes_input());
    click({100, 25});
    EXPECT_FALSE(box.get_value());
    paint(box);
    // An unbound box draws its caption at half opacity, and binding a value brings it back to
    // full.
    EXPECT_FLOAT_EQ(pen().text_color.alpha, 0.5f);

    // Binding null leaves the box as it was when new: it still takes no input.
    box.set_pointer(nullptr);
    EXPECT_FALSE(box.takes_input());

    bool bound = true;
    box.set_pointer(&bound);
    EXPECT_TRUE(box.takes_input());
    // Binding takes over the bool's value at once, before any paint or click.
    EXPECT_TRUE(box.get_value());
    paint(box);
    EXPECT_FLOAT_EQ(pen().text_color.alpha, 1.0f);

    click({100, 25});
    EXPECT_FALSE(box.get_value());
    EXPECT_FALSE(bound);
}

TEST_F(CheckBoxTest, AClickReportsBeforeAndAfterTheChangeWhileSetSelectedIsSilent)
{
    bool bound = false;
    box.set_pointer(&bound);
    testing::event_recorder events;
    // Each report sees the value as it is at that moment.
    std::vector<bool> values_seen;
    // The handler reads the bound bool itself, so the order of the reports and the moment of the
    // change are checked together.
    event_manager::instance().add_event(&box, &events, event_type::value_changed,
                                        [&](const event_info&) { values_seen.push_back(bound); });
    events.watch(box, {event_type::value_changed});

    box.set_selected(true);
    EXPECT_TRUE(events.take().empty());
    EXPECT_TRUE(bound);

    // The right button toggles as well. The value is true from set_selected, so the report before
    // the change sees true and the one after it sees false.
    click({100, 25}, mouse::right);
    const std::vector<fired> expected = {
        {event_type::value_changed, event_state::before, event_agent::user, 0},
        {event_type::value_changed, event_state::after, event_agent::user, 0},
    };
    EXPECT_EQ(events.take(), expected);
    EXPECT_EQ(values_seen, (std::vector<bool>{true, false}));

    // Space toggles on its release; other keys do nothing.
    box.focus();
    key(event_type::key_up, 13);
    EXPECT_FALSE(box.get_value());
    key(event_type::key_up, 32);
    EXPECT_TRUE(box.get_value());
    // Two events are one before and after pair, from the space key alone; the other key added
    // none.
    EXPECT_EQ(events.take().size(), 2u);

    // The bound bool wins when drawing.
    bound = false;
    // The bool was written directly, with no call to the box, so the paint comes before the value
    // is read.
    paint(box);
    EXPECT_FALSE(box.get_value());
}

TEST_F(CheckBoxTest, TheFrameFollowsValueEnablingAndHover)
{
    box.set_text("Caption!");
    bool bound = false;
    box.set_pointer(&bound);
    // No type was set, so this shows the default layout: centred with a gap of 5, which puts the
    // box at 68.
    EXPECT_EQ(drawn_frame(), "draw_image 68 8 from 0 0 14 14");
    box.set_selected(true);
    EXPECT_EQ(drawn_frame(), "draw_image 68 8 from 0 14 14 14");
    box.enable(false);
    // Still selected, but disabled: the box is drawn with the unselected frame.
    EXPECT_EQ(drawn_frame(), "draw_image 68 8 from 0 0 14 14");

    // Frames 2 and 3 are the hovered forms, in a strip that has them.
    box.enable(true);
    testing::restyle(box, "checkbox_image", strips.make(14, 14, 4));
    move_to({100, 25});
    ASSERT_TRUE(box.is_hovered());
    // Frames are stacked downwards, 14 pixels each. Hovered and selected is frame 3, at 3 * 14 =
    // 42; hovered and unselected is frame 2, at 28.
    EXPECT_EQ(drawn_frame(), "draw_image 68 8 from 0 42 14 14");
    box.set_selected(false);
    EXPECT_EQ(drawn_frame(), "draw_image 68 8 from 0 28 14 14");
}

TEST_F(CheckBoxTest, StripsOfOneFrameOrNoneStayInsideTheImage)
{
    bool bound = true;
    box.set_pointer(&bound);

    // One frame: the only frame in every state.
    testing::restyle(box, "checkbox_image", strips.make(16, 16, 1));
    EXPECT_EQ(box.get_box_rect().height, 16);
    // The value is true, yet the source row stays 0, as row 16 would lie below the image. With no
    // caption the box alone is centred: (200 - 16) / 2 = 92 and (30 - 16) / 2 = 7.
    EXPECT_EQ(drawn_frame(), "draw_image 92 7 from 0 0 16 16");

    // No frames: not loadable, so no box image and no width for it.
    image_stream none = strips.make(16, 16, 2);
    // Only the frame count is changed; the strip is otherwise a normal one of two frames.
    none.frames = 0;
    testing::restyle(box, "checkbox_image", none);
    EXPECT_EQ(drawn_frame(), "none");
    EXPECT_EQ(box.get_box_rect().width, 0);
}

TEST_F(CheckBoxTest, BordersShowHoverOrTheFocus)
{
    bool bound = false;
    box.set_pointer(&bound);
    const vec4 focus_colour = box.get_theme().get_style_value<vec4>("checkbox_border_color_focus");

    box.focus();
    strings borders = only(paint(box), "draw_rect_border");
    EXPECT_EQ(borders.size(), 2u);
    EXPECT_EQ(pen().pen, pen_style::dotted);
    EXPECT_FLOAT_EQ(pen().pen_color.blue, focus_colour.blue);

    // The box keeps the focus while the pointer moves over it, so this shows that the single solid
    // hover border replaces the dotted focus one.
    move_to({100, 25});
    borders = only(paint(box), "draw_rect_border");
    EXPECT_EQ(borders.size(), 1u);
    EXPECT_EQ(pen().pen, pen_style::solid);
    EXPECT_FLOAT_EQ(pen().pen_color.red, 1.0f);
}

TEST_F(CheckBoxTest, AThemeChangeLaysOutAgainAndOnlyTheImageKeyDecodesAgain)
{
    box.set_text("Caption!");
    box.get_theme().set_style_value("checkbox_font_size", 22.0f);
    // The caption now measures 88 by 24, so the row takes 14 + 5 + 88 = 107 and starts at 93 / 2 =
    // 46; the caption follows at 46 + 19 = 65, and (30 - 24) / 2 = 3.
    EXPECT_EQ(rect_of(box.get_text_rect()), (std::vector<int>{65, 3, 88, 24}));
    EXPECT_EQ(box.get_box_rect().width, 14);

    testing::restyle(box, "checkbox_image", strips.make(20, 10, 2));
    // The larger font still counts: 20 + 5 + 88 = 113 leaves 87, half of which is 43, and (30 -
    // 10) / 2 = 10.
    EXPECT_EQ(rect_of(box.get_box_rect()), (std::vector<int>{43, 10, 20, 10}));
}

}  // namespace
}  // namespace qvsdk::ui
