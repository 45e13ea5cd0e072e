/*
 * Drives a generic button through simulated mouse, key and theme input and checks the clicks it
 * fires and the calls it draws with. The fixture places the button at 20, 20 with a size of 100 by
 * 30, so the point 50, 30 is inside it and 250, 150 is not. Drawing is read either as lines of the
 * log or as the colours and pen in force, after the last paint or call by call.
 */
#include <string>
#include <vector>

#include "widget_test_support.h"
#include "qvsdk/ui/widgets/generic_button.h"

namespace qvsdk::ui {
namespace {

using strings = std::vector<std::string>;
using testing::fired;
using testing::rect_of;

class ButtonTest : public testing::widgets_test {
protected:
    void make(generic_button& b)
    {
        b.create(win.get_root_widget(), {20, 20, 100, 30});
        b.set_text("Go");
    }

    // take hands over the events recorded so far and empties the record, so a check covers what
    // happened since the one before.
    testing::event_recorder recorder;
};

// A click is marked as coming from the program even when a mouse or key caused it. The value is
// the new toggle state, 1 or 0, and stays 0 for a button that does not toggle.
fired clicked(std::uint64_t value)
{
    return {event_type::clicked, event_state::after, event_agent::program, value};
}

TEST_F(ButtonTest, TheLeftReleaseClicksAndOtherButtonsOnlyPress)
{
    generic_button button(false);
    make(button);
    recorder.watch(button, {event_type::clicked});

    // The right button sets pressed, but its release neither clicks nor clears it. The left
    // release that follows clicks although the press was made with the right button.
    press({50, 30}, mouse::right);
    EXPECT_TRUE(button.is_pressed());
    release({50, 30}, mouse::right);
    EXPECT_TRUE(button.is_pressed());
    EXPECT_TRUE(recorder.take().empty());

    release({50, 30});
    EXPECT_FALSE(button.is_pressed());
    EXPECT_EQ(recorder.take(), (std::vector<fired>{clicked(0)}));
}

TEST_F(ButtonTest, ReturnClicksWithoutPressingAndAToggleReportsItsNewState)
{
    generic_button toggle(true);
    make(toggle);
    recorder.watch(toggle, {event_type::clicked});
    toggle.focus();

    // 32 is the space bar, which gives no click; 13 is Return, which toggles to 1 and leaves
    // pressed clear. The mouse click then toggles back to 0, and both events are compared in order
    // at the end.
    key(event_type::key_down, 32);
    EXPECT_TRUE(recorder.take().empty());
    key(event_type::key_down, 13);
    EXPECT_FALSE(toggle.is_pressed());
    EXPECT_TRUE(toggle.is_toggled());
    click({50, 30});
    EXPECT_FALSE(toggle.is_toggled());
    EXPECT_EQ(recorder.take(), (std::vector<fired>{clicked(1), clicked(0)}));

    // Setting the state from code fires no event, so a click handler may call set_toggled without
    // starting itself again.
    toggle.set_toggled(true);
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(ButtonTest, LeavingLosingFocusOrDisablingClearsPressed)
{
    generic_button button(false);
    make(button);
    press({50, 30});
    move_to({50, 30});
    ASSERT_TRUE(button.is_pressed());
    ASSERT_TRUE(button.is_hovered());

    move_to({250, 150});
    EXPECT_FALSE(button.is_pressed());
    EXPECT_FALSE(button.is_hovered());

    press({50, 30});
    win.set_focus(&win.get_root_widget(), focus_cause::program);
    EXPECT_FALSE(button.is_pressed());

    press({50, 30});
    move_to({50, 30});
    button.enable(false);
    EXPECT_FALSE(button.is_pressed());
    EXPECT_FALSE(button.is_hovered());
}

// The states a frame is chosen for; disabling clears hover and pressed, so
// each state stands alone.
enum class state { normal, hover, disabled, pressed };

// Puts a fresh button into one state. The press is fired as a bare event and the hover is forced,
// so no pointer position is involved and the states do not mix.
void enter_state(generic_button& b, state s)
{
    switch (s) {
    case state::normal:
        break;
    case state::hover:
        b.force_hover(true);
        break;
    case state::disabled:
        b.enable(false);
        break;
    case state::pressed:
        event_manager::instance().fire_event(&b, event_type::mouse_down, 0);
        break;
    }
}

TEST_F(ButtonTest, TheImageFrameFallsBackToTheFramesTheStripHas)
{
    // Per frame count: the frames of normal, hover, disabled, pressed, then
    // the same states toggled.
    struct row {
        std::uint32_t frames;
        int expected[8];
    };
    // A missing frame falls back: without frame 3 pressed uses 0, without frame 2 so does
    // disabled, without frame 1 so does hover. A toggled state uses its own frame, 4 to 7, if the
    // strip has it, else that of the same state untoggled: with 5 frames toggled normal draws 4,
    // while toggled hover draws 1.
    const row rows[] = {
        {1, {0, 0, 0, 0, 0, 0, 0, 0}}, {2, {0, 1, 0, 0, 0, 1, 0, 0}}, {3, {0, 1, 2, 0, 0, 1, 2, 0}},
        {4, {0, 1, 2, 3, 0, 1, 2, 3}}, {5, {0, 1, 2, 3, 4, 1, 2, 3}}, {8, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    const state states[] = {state::normal, state::hover, state::disabled, state::pressed};
    for (const row& r : rows) {
        // Frames lie below one another, so frame 3 is read from y 30. A 10 by 10 image is centred
        // at (100 - 10) / 2 = 45 and (30 - 10) / 2 = 10.
        const image_stream strip = strips.make(10, 10, r.frames);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE("frames " + std::to_string(r.frames) + " case " + std::to_string(i));
            theme::plugin_map.insert_or_assign("button_back_image", theme_style::from_value(strip));
            generic_button button(false);
            make(button);
            button.set_toggled(i >= 4);
            enter_state(button, states[i % 4]);
            // The image is centred in the 100 by 30 button.
            EXPECT_EQ(only(paint(button), "draw_image"),
                      strings{"draw_image 45 10 from 0 " + std::to_string(r.expected[i] * 10) + " 10 10"});
        }
    }
}

TEST_F(ButtonTest, AStretchedImageFillsTheButtonAndNoImageIsNeverDecoded)
{
    generic_button plain(false);
    make(plain);
    EXPECT_TRUE(only(paint(plain), "draw_image").empty());

    generic_button stretched(false);
    stretched.get_theme().set_style_value("button_back_image_strech", true);
    make(stretched);
    testing::restyle(stretched, "button_back_image", strips.make(10, 10, 2));
    EXPECT_EQ(only(paint(stretched), "draw_image"), strings{"draw_image 0 0 100 30 from 0 0 10 10"});

    // A strip with no frames is not loadable.
    generic_button frameless(false);
    image_stream none = strips.make(10, 10, 2);
    none.frames = 0;
    make(frameless);
    testing::restyle(frameless, "button_back_image", none);
    EXPECT_TRUE(only(paint(frameless), "draw_image").empty());
}

TEST_F(ButtonTest, ADisabledButtonDrawsEveryColourAtHalfAlpha)
{
    generic_button button(false);
    make(button);
    paint(button);
    EXPECT_FLOAT_EQ(pen().brush.alpha, 1.0f);
    EXPECT_FLOAT_EQ(pen().text_color.alpha, 1.0f);

    button.enable(false);
    paint(button);
    EXPECT_FLOAT_EQ(pen().brush.alpha, 0.5f);
    EXPECT_FLOAT_EQ(pen().text_color.alpha, 0.5f);
    EXPECT_FLOAT_EQ(pen().pen_color.alpha, 0.0f);

    // A disabled parent disables the drawing too.
    widget holder;
    holder.create(win.get_root_widget(), {0, 100, 200, 50});
    generic_button child(false);
    child.create(holder, {0, 0, 100, 30});
    // Focus gives the child a visible border, so the halving can be seen on the pen as well; the
    // unfocused button above has a border of alpha 0, and half of that is still 0.
    child.focus();
    holder.enable(false);
    paint(child);
    EXPECT_FLOAT_EQ(pen().brush.alpha, 0.5f);
    EXPECT_FLOAT_EQ(pen().pen_color.alpha, 0.5f);
}

TEST_F(ButtonTest, HoverWinsOverFocusWithOneSolidBorder)
{
    generic_button button(false);
    make(button);
    button.focus();
    const strings focused = only(paint(button), "draw_rect_border");
    EXPECT_EQ(focused, strings{"draw_rect_border 0 0 100 30"});
    EXPECT_EQ(pen().pen, pen_style::dotted);
    EXPECT_FLOAT_EQ(pen().pen_color.red, 0.6f);

    move_to({50, 30});
    // The button keeps the focus, yet there is one border and not two, and it takes the hover
    // colour.
    EXPECT_EQ(only(paint(button), "draw_rect_border"), strings{"draw_rect_border 0 0 100 30"});
    EXPECT_EQ(pen().pen, pen_style::solid);
    EXPECT_FLOAT_EQ(pen().pen_color.red, 1.0f);
    EXPECT_EQ(only(paint(button), "draw_text"), strings{"draw_text 0 0 100 30 Go"});
    EXPECT_EQ(pen().weight, font_weight::bold);
    EXPECT_EQ(pen().align, text_align::center);
}

TEST_F(ButtonTest, EachStateFillsOutlinesAndWritesInItsOwnColours)
{
    // A colour of its own for every key, so that each state shows which key
    // it drew with.
    const struct {
        // Fill colours go into red, font colours into green and border colours into blue, so a key
        // used in the wrong place shows in the wrong channel.
        style_key key;
        vec4 colour;
    } keys[] = {
        {"button_color_normal", {0.1f, 0, 0, 1}},        {"button_color_hover", {0.2f, 0, 0, 1}},
        {"button_color_toggle", {0.3f, 0, 0, 1}},        {"button_color_pressed", {0.4f, 0, 0, 1}},
        {"button_font_color", {0, 0.1f, 0, 1}},          {"button_font_color_hover", {0, 0.2f, 0, 1}},
        {"button_font_color_pressed", {0, 0.3f, 0, 1}},  {"button_border_color_normal", {0, 0, 0.1f, 1}},
        {"button_border_color_hover", {0, 0, 0.2f, 1}},  {"button_border_color_focus", {0, 0, 0.3f, 1}},
    };
    struct case_ {
        const char* name;
        bool toggled, focused, hovered, pressed, disabled;
        float fill, text, border;
        pen_style line;
        float alpha;
    };
    // The rows show an order of precedence. Fill: pressed, toggled, hover, normal. Text: pressed,
    // hover, normal, with no say for toggled. Border: hover, focus, normal, with no say for
    // pressed. The line is dotted just where the focus border is used. Pressed and hovered
    // together thus fill with 0.4, write with 0.3 and outline with 0.2.
    const case_ cases[] = {
        {"normal", false, false, false, false, false, 0.1f, 0.1f, 0.1f, pen_style::solid, 1},
        {"hovered", false, false, true, false, false, 0.2f, 0.2f, 0.2f, pen_style::solid, 1},
        {"pressed", false, false, false, true, false, 0.4f, 0.3f, 0.1f, pen_style::solid, 1},
        {"pressed and hovered", false, false, true, true, false, 0.4f, 0.3f, 0.2f, pen_style::solid, 1},
        {"toggled", true, false, false, false, false, 0.3f, 0.1f, 0.1f, pen_style::solid, 1},
        {"toggled and hovered", true, false, true, false, false, 0.3f, 0.2f, 0.2f, pen_style::solid, 1},
        {"toggled and pressed", true, false, false, true, false, 0.4f, 0.3f, 0.1f, pen_style::solid, 1},
        {"focused", false, true, false, false, false, 0.1f, 0.1f, 0.3f, pen_style::dotted, 1},
        {"focused and hovered", false, true, true, false, false, 0.2f, 0.2f, 0.2f, pen_style::solid, 1},
        {"disabled", false, false, false, false, true, 0.1f, 0.1f, 0.1f, pen_style::solid, 0.5f},
        {"disabled and toggled", true, false, false, false, true, 0.3f, 0.1f, 0.1f, pen_style::solid, 0.5f},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        generic_button button(false);
        for (const auto& k : keys)
            button.get_theme().set_style_value(k.key, k.colour);
        make(button);
        button.set_toggled(c.toggled);
        if (c.focused)
            button.focus();
        if (c.hovered)
            button.force_hover(true);
        if (c.pressed)
            event_manager::instance().fire_event(&button, event_type::mouse_down, 0);
        if (c.disabled)
            button.enable(false);

        // pen() would show the state after the last call; these records keep the colours of each
        // call, so fill, border and text are checked apart from one another.
        const std::vector<headless::draw_call> calls = paint_calls(button);
        const auto fills = calls_of(calls, "draw_rect", &button);
        // ASSERT, not EXPECT: the next lines read element 0.
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(rect_of({fills[0].at[0], fills[0].at[1], fills[0].at[2], fills[0].at[3]}),
                  (std::vector<int>{0, 0, 100, 30}));
        EXPECT_EQ(testing::colour_of(fills[0].brush), (std::vector<float>{c.fill, 0, 0, c.alpha}));

        const auto borders = calls_of(calls, "draw_rect_border", &button);
        ASSERT_EQ(borders.size(), 1u);
        EXPECT_EQ(testing::colour_of(borders[0].pen_color), (std::vector<float>{0, 0, c.border, c.alpha}));
        EXPECT_EQ(borders[0].pen, c.line);
        EXPECT_FLOAT_EQ(borders[0].pen_width, 1.0f);

        const auto texts = calls_of(calls, "draw_text", &button);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(testing::colour_of(texts[0].text_color), (std::vector<float>{0, c.text, 0, c.alpha}));
    }
}

TEST_F(ButtonTest, AThemeChangeOfTheImageDecodesItAgain)
{
    generic_button button(false);
    make(button);
    testing::restyle(button, "button_back_image", strips.make(10, 10, 1));
    EXPECT_EQ(only(paint(button), "draw_image"), strings{"draw_image 45 10 from 0 0 10 10"});
    // Had the first image been kept, this paint would still draw 10 by 10 at 45, 10. The new one
    // is centred at (100 - 20) / 2 = 40 and (30 - 20) / 2 = 5.
    testing::restyle(button, "button_back_image", strips.make(20, 20, 1));
    EXPECT_EQ(only(paint(button), "draw_image"), strings{"draw_image 40 5 from 0 0 20 20"});
}

}  // namespace
}  // namespace qvsdk::ui
