/*
 * Checks how the time line converts between seconds, frames and x positions, and how clicks,
 * drags, loop limits and theme changes act on the result. The fixture owns one time line; a test
 * sizes it with make, drives it by direct calls or simulated mouse input, then reads back its
 * marks, its frame or the drawer's log. The numbers rest on a default margin of 5 units at either
 * end, so a width of 410 leaves 400 units for the whole length. On a tick the tick's own frame is
 * expected, elsewhere the cell that holds the position.
 */
#include <cmath>
#include <string>
#include <vector>

#include "widget_test_support.h"
#include "qvsdk/ui/widgets/time_line.h"

namespace qvsdk::ui {
namespace {

using strings = std::vector<std::string>;
using testing::rect_of;

// A time line across a 600-unit-wide window, 40 high, at y 50 of the root.
class TimeLineTest : public testing::widgets_test {
protected:
    void SetUp() override
    {
        widgets_test::SetUp();
        win.set_rect({100, 100, 600, 200});
    }

    // Rate and length go in before create, so the ruler is first built from them. The defaults
    // give 30 x 30 = 900 frames.
    void make(int width, float fps = 30.0f, float seconds = 30.0f)
    {
        line.set_fps(fps);
        line.set_max_time(seconds);
        line.create(win.get_root_widget(), {0, 50, width, 40});
    }

    // A point of the time line in root coordinates.
    static _vec2<int> at(int x) { return {x, 70}; }

    std::vector<int> major_xs() const
    {
        std::vector<int> xs;
        for (const time_line::mark& m : line.get_marks()) {
            if (m.major)
                xs.push_back(m.top.x);
        }
        return xs;
    }

    // Takes what follows the last space of each draw_text line, so "draw_text -28 22 67 13 0.00s"
    // yields "0.00s". This works only while labels hold no space themselves.
    strings labels()
    {
        strings texts;
        for (const std::string& call : only(paint(line), "draw_text"))
            texts.push_back(call.substr(call.rfind(' ') + 1));
        return texts;
    }

    time_line line;
};

// Six intervals of 5 s share 400 units, 66.67 each, and positions are rounded: 5 + 66.67 gives 72
// and 5 + 133.33 gives 138. The first minor tick is a quarter of that along, 5 + 16.67, hence 22.
TEST_F(TimeLineTest, TheDefaultRulerHasSevenLabelledTicksWithThreeMinorTicksBetween)
{
    make(410);
    EXPECT_EQ(major_xs(), (std::vector<int>{5, 72, 138, 205, 272, 338, 405}));
    EXPECT_EQ(line.get_marks().size(), 7u + 6u * 3u);
    EXPECT_EQ(labels(), (strings{"0.00s", "5.00s", "10.00s", "15.00s", "20.00s", "25.00s", "30.00s"}));

    // Minor ticks are the short ones, a quarter interval apart.
    const time_line::mark& minor = line.get_marks()[1];
    EXPECT_FALSE(minor.major);
    EXPECT_EQ(minor.top.x, 22);
    EXPECT_EQ(minor.top.y, 15);
    EXPECT_EQ(minor.bottom.y, 20);
    EXPECT_FLOAT_EQ(minor.time, 1.25f);

    // Labels are centred on their tick in a cell one interval wide.
    EXPECT_EQ(rect_of(line.get_label_rect()), (std::vector<int>{0, 22, 67, 13}));
    // The first tick is at x 5 and half of 67 is 33 in whole units, so the cell starts at 5 - 33 =
    // -28, left of the widget itself.
    EXPECT_EQ(only(paint(line), "draw_text").front(), "draw_text -28 22 67 13 0.00s");
}

TEST_F(TimeLineTest, WithoutAFittingStepLabelsTicksAndFramesShareOneStep)
{
    // 60 s over 380 units: no step from 1 to 6 leaves 60 units per label, so
    // the step is 7 seconds and the last label is 56 s, within the ruler.
    make(390, 30.0f, 60.0f);
    EXPECT_EQ(labels(), (strings{"0.00s", "7.00s", "14.00s", "21.00s", "28.00s", "35.00s", "42.00s", "49.00s",
                                 "56.00s"}));
    const time_line::mark& last = line.get_marks().back();
    EXPECT_EQ(last.top.x, 5 + static_cast<int>(std::lround(380.0 * 56.0 / 60.0)));
    // The tick is at x 360. Plain proportion there would give 355 x 1800 / 380 = 1681, so this
    // holds only because a position on a tick answers with the tick's frame, 56 x 30 = 1680.
    EXPECT_EQ(line.get_frame(last.top.x), 56 * 30);
}

TEST_F(TimeLineTest, EveryTickSitsWhereItsTimeIsOnTheRuler)
{
    const int widths[] = {70, 130, 250, 390, 410, 800, 1500};
    const float lengths[] = {0.5f, 1.0f, 7.5f, 30.0f, 60.0f, 99.0f, 250.0f};
    make(410);
    for (const int width : widths) {
        for (const float seconds : lengths) {
            SCOPED_TRACE(std::to_string(width) + " units, " + std::to_string(seconds) + " s");
            line.set_rect({0, 50, width, 40});
            line.set_max_time(seconds);
            const float usable = static_cast<float>(width - 10);
            ASSERT_FALSE(line.get_marks().empty());
            // Starts below any valid x so that the first tick passes. The strict comparison then
            // also catches two ticks falling on the same unit.
            int previous_x = -1;
            for (const time_line::mark& m : line.get_marks()) {
                // The small factor allows for float rounding in the time of a tick that ends the
                // ruler.
                EXPECT_LE(m.time, seconds * 1.0001f);
                EXPECT_NEAR(static_cast<float>(m.top.x), 5.0f + usable * m.time / seconds, 1.0f);
                EXPECT_GT(m.top.x, previous_x);
                previous_x = m.top.x;
            }
            // A click on the last tick selects that tick's frame.
            const time_line::mark& last = line.get_marks().back();
            line.set_indicator_pos(last.top.x, false, true, false);
            // A tick's frame is a float and can have a fraction, as 1.25 s at 30 fps is frame
            // 37.5; the cast drops it, matching the whole frame a click selects.
            EXPECT_EQ(line.get_current_frame(), static_cast<int>(last.frame));
        }
    }
}

TEST_F(TimeLineTest, ARulerTooNarrowForALabelHasNoTicks)
{
    // These leave 54, 0, -5 and -10 usable units, where a label needs 60. Width 0 has to come
    // last, because the checks after the loop run on the ruler it leaves behind.
    for (const int width : {64, 10, 5, 0}) {
        SCOPED_TRACE(width);
        line.set_rect({0, 50, width, 40});
        // Only the first pass creates the widget, after it was given its rectangle; later passes
        // resize the live one.
        if (!line.is_created())
            make(width);
        EXPECT_TRUE(line.get_marks().empty());
        EXPECT_EQ(line.get_label_rect().width, 0);
        EXPECT_TRUE(only(paint(line), "draw_line").empty());
    }
    // Without usable width every position is frame 0 at the margin.
    line.set_frame(10);
    EXPECT_EQ(line.get_current_frame(), 0);
    EXPECT_EQ(line.get_frame(3), 0);
    EXPECT_EQ(line.get_frame(-1000), 0);
    EXPECT_EQ(line.get_frame_pos(10), 5);
    EXPECT_EQ(line.get_fixed_pos(1000), 5);
    line.set_indicator_pos(1000, false, true, true);
    EXPECT_EQ(line.get_current_frame(), 0);
    EXPECT_EQ(line.get_indicator_pos(), 5);
}

TEST_F(TimeLineTest, FramesAndPositionsMapBothWays)
{
    // 100 frames over 400 units: every cell is 4 units wide.
    make(410, 10.0f, 10.0f);
    // Includes 100, the end of the ruler, which is one more position than there are cells.
    for (int f = 0; f <= 100; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(line.get_frame(line.get_frame_pos(f)), f);
        line.set_frame(f);
        EXPECT_EQ(line.get_current_frame(), f);
        EXPECT_EQ(line.get_indicator_pos(), line.get_frame_pos(f));
    }
    // 2.34 s is 23.4 frames. The fraction is dropped, so the time read back is that of frame 23,
    // not the time that was set.
    line.set_time(2.34f);
    EXPECT_EQ(line.get_current_frame(), 23);
    EXPECT_FLOAT_EQ(line.get_frame_time(), 2.3f);
    // A cell's centre, and a tick's own frame.
    EXPECT_EQ(line.get_frame_pos(13), 59);
    // Frame 13's cell runs from 5 + 52 = 57 and has its centre at 59. Frame 20 has a tick at 5 +
    // 80 = 85 and sits there instead of at the centre, 87. Position 60 is inside cell 13 and so
    // snaps to 59.
    EXPECT_EQ(line.get_frame_pos(20), 85);
    EXPECT_EQ(line.get_fixed_pos(60), 59);
}

TEST_F(TimeLineTest, ClicksClampToTheRulerAndEveryClickReports)
{
    make(410);
    testing::event_recorder events;
    events.watch(line, {event_type::value_changed});
    // X 2 lies in the left margin and 408 beyond the end at 405, so they clamp to frames 0 and
    // 900. The second click at 2 changes no frame but still counts among the three reports.
    click(at(2));
    EXPECT_EQ(line.get_current_frame(), 0);
    click(at(2));
    click(at(408));
    EXPECT_EQ(line.get_current_frame(), 900);
    EXPECT_EQ(events.take().size(), 3u);

    // Dragging reports each frame change once.
    press(at(100));
    // One unit is 900 / 400 = 2.25 frames: 95 units give 213.75, cut to 213, and 96 units give
    // exactly 216.
    EXPECT_EQ(line.get_current_frame(), 213);
    move_to(at(101));
    move_to(at(101));
    release(at(101));
    EXPECT_EQ(line.get_current_frame(), 216);
    // The earlier take emptied the recorder, so these two are the press and the first move; the
    // repeated move and the release add none.
    EXPECT_EQ(events.take().size(), 2u);
    EXPECT_EQ(mouse::get_captured_widget(), nullptr);

    // A right press does nothing.
    press(at(300), mouse::right);
    EXPECT_EQ(line.get_current_frame(), 216);
}

TEST_F(TimeLineTest, TheLoopRangeIsClampedAndMarked)
{
    make(410, 10.0f, 10.0f);
    EXPECT_FALSE(line.get_loop_mark().is_visible(false));
    line.set_loop_frame_begin(-5);
    EXPECT_EQ(line.get_loop_frame_begin(), 0);
    EXPECT_FALSE(line.get_loop_mark().is_visible(false));

    line.set_loop_frame_end(500);
    EXPECT_EQ(line.get_loop_frame_end(), 100);
    EXPECT_TRUE(line.get_loop_mark().is_visible(false));
    // The width counts both end units: from x 5 to x 405 is 401.
    EXPECT_EQ(rect_of(line.get_loop_mark().get_rect()), (std::vector<int>{5, 0, 401, 40}));

    // A limit set past the other one wins, and the other falls back to its end of the ruler. End
    // 20 against begin 50 resets the begin to 0; below, begin 40 against end 20 moves the end to
    // 100.
    line.set_loop_frame_begin(50);
    line.set_loop_frame_end(20);
    EXPECT_EQ(line.get_loop_frame_begin(), 0);
    EXPECT_EQ(line.get_loop_frame_end(), 20);

    line.set_loop_time_begin(4.0f);
    EXPECT_EQ(line.get_loop_frame_begin(), 40);
    EXPECT_EQ(line.get_loop_frame_end(), 100);
    line.set_loop_time_end(2.0f);
    EXPECT_EQ(line.get_loop_frame_begin(), 0);
    EXPECT_EQ(line.get_loop_frame_end(), 20);
}

TEST_F(TimeLineTest, NewMarginsMoveTheIndicatorAtOnceAndTheTicksOnResize)
{
    make(410, 10.0f, 10.0f);
    line.set_frame(13);
    EXPECT_EQ(line.get_indicator_pos(), 59);
    // The theme event alone moves the indicator, while the marks stay as built for the old
    // margins. The new width below rebuilds them, and the first tick goes from 5 to 20.
    testing::restyle(line, "timeline_margins", _vec2<int>{20, 10});
    EXPECT_EQ(line.get_indicator_pos(), 70);
    EXPECT_EQ(line.get_marks().front().top.x, 5);
    line.set_rect({0, 50, 420, 40});
    EXPECT_EQ(line.get_marks().front().top.x, 20);
}

TEST_F(TimeLineTest, RefusedRatesAndLengthsKeepTheRuler)
{
    make(410);
    line.set_fps(0.0f);
    line.set_fps(-3.0f);
    line.set_max_time(std::nanf(""));
    line.set_max_time(INFINITY);
    EXPECT_FLOAT_EQ(line.get_fps(), 30.0f);
    EXPECT_FLOAT_EQ(line.get_max_time(), 30.0f);
    line.set_max_time(10.0f);
    // 10 s x 30 fps = 300 shows that the refused rates left 30 fps in force for later rebuilds
    // too.
    EXPECT_EQ(line.get_marks().back().frame, 300.0f);
}

TEST_F(TimeLineTest, MarkerStripsWithoutFramesDrawNoImage)
{
    image_stream none = strips.make(8, 8, 2);
    none.frames = 0;
    // The table is filled before the time line is created, so that it never has a usable strip for
    // its markers.
    theme::plugin_map.insert_or_assign("timeline_indicator_image", theme_style::from_value(none));
    theme::plugin_map.insert_or_assign("timeline_key_mark_image", theme_style::from_value(none));
    theme::plugin_map.insert_or_assign("timeline_loop_mark_image", theme_style::from_value(none));
    make(410, 10.0f, 10.0f);
    line.add_keyframe(10);
    line.set_loop_frame_end(50);
    line.set_loop_frame_begin(10);
    EXPECT_TRUE(only(paint(line), "draw_image").empty());

    // The built-in strips draw one frame each.
    theme::plugin_map.clear();
    time_line plain;
    plain.create(win.get_root_widget(), {0, 100, 410, 40});
    plain.add_keyframe(3);
    plain.set_loop_frame_end(60);
    plain.set_loop_frame_begin(0);
    const strings images = only(paint(plain), "draw_image");
    // One image each for the indicator and the keyframe, and two for the loop mark, one at either
    // end.
    EXPECT_EQ(images.size(), 4u);
}

}  // namespace
}  // namespace qvsdk::ui
