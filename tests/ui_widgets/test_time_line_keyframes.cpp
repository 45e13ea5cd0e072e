/*
 * Checks the keyframe markers of a time line: placing, selecting, dragging, locking, and the
 * colours and pictures they are drawn with. Mouse input goes through the window, and two recorders
 * note what follows: one listens to the time line from SetUp on, the other to a single keyframe
 * once a test attaches it. Each take empties its recorder, so a check covers only the events since
 * the previous one. A drag is expected to report its start and its drop, both carrying the frame
 * the keyframe came from.
 */
#include <string>
#include <vector>

#include "widget_test_support.h"
#include "qvsdk/ui/widgets/time_line.h"

namespace qvsdk::ui {
namespace {

using testing::fired;

// The new frame fills the upper 32 bits and the previous one the lower: changed(14, 10) is 14 x
// 2^32 + 10. The frame is widened before the shift, since an int can't be shifted by 32, and the
// previous one goes through an unsigned 32-bit type so that a negative value would not spill into
// the upper half.
std::uint64_t changed(int frame, int previous)
{
    return (static_cast<std::uint64_t>(frame) << 32) | static_cast<std::uint32_t>(previous);
}

// The agent is program even for moves made with the mouse. Equal frames, as in (10, 10), are what
// the start of a drag reports.
fired keyframe_changed(int frame, int previous)
{
    return {event_type::keyframe_changed, event_state::after, event_agent::program, changed(frame, previous)};
}

// The keyframe's own event carries only the previous frame; state before goes with the start of a
// drag and after with its drop.
fired value_changed(event_state state, int previous)
{
    return {event_type::value_changed, state, event_agent::program, static_cast<std::uint64_t>(previous)};
}

// 100 frames over 400 units at y 50 of the root: frame f sits at 4 f + 7
// unless a tick holds it (every fifth frame, at 4 f + 5); keyframes are 9
// units wide and 9 high.
class KeyframeTest : public testing::widgets_test {
protected:
    void SetUp() override
    {
        widgets_test::SetUp();
        win.set_rect({100, 100, 600, 200});
        line.set_fps(10.0f);
        line.set_max_time(10.0f);
        line.create(win.get_root_widget(), {0, 50, 410, 40});
        timeline_events.watch(line, {event_type::keyframe_changed});
    }

    // The index follows the time line's keyframe list, not the drawing order; at throws on an
    // index that is out of range.
    time_line_keyframe& keyframe(std::size_t i) { return *line.get_keyframes().at(i); }

    // A point at the height of the keyframes, in root coordinates.
    static _vec2<int> at(int x) { return {x, 54}; }

    time_line line;
    testing::event_recorder timeline_events;
    testing::event_recorder keyframe_events;
};

TEST_F(KeyframeTest, AFrameHoldsOneKeyframeCentredOnIt)
{
    line.add_keyframe(10);
    line.add_keyframe(10);
    line.add_keyframe(13);
    ASSERT_EQ(line.get_keyframes().size(), 2u);
    // The indicator and the loop mark are children too, so two keyframes make four; the second add
    // of frame 10 created nothing.
    EXPECT_EQ(line.get_children().size(), 4u);
    EXPECT_EQ(keyframe(0).get_rect().x, 45 - 4);
    EXPECT_EQ(keyframe(1).get_rect().x, 59 - 4);
    EXPECT_EQ(keyframe(0).get_rect().width, 9);

    // Keyframes follow a resize: 10 frames per 80 units now.
    line.set_rect({0, 50, 810, 40});
    // 800 usable units make a frame 8 units wide, so frame 10 is at 5 + 80 = 85, less half the
    // keyframe's width.
    EXPECT_EQ(keyframe(0).get_rect().x, 85 - 4);
}

TEST_F(KeyframeTest, ADragStartsBeyondThreeUnits)
{
    line.add_keyframe(10);
    keyframe_events.watch(keyframe(0), {event_type::value_changed});
    press(at(45));
    // The pointer travels 9 units in all but is never more than 3 from the press at 45, so the
    // distance from the press decides, not the path covered.
    move_to(at(48));
    move_to(at(45));
    move_to(at(45 + 3));
    EXPECT_FALSE(keyframe(0).is_dragging());
    EXPECT_TRUE(keyframe_events.take().empty());
    EXPECT_TRUE(timeline_events.take().empty());

    move_to(at(49));
    EXPECT_TRUE(keyframe(0).is_dragging());
    EXPECT_EQ(keyframe_events.take(), (std::vector<fired>{value_changed(event_state::before, 10)}));
    EXPECT_EQ(timeline_events.take(), (std::vector<fired>{keyframe_changed(10, 10)}));
    // X 49 is 44 units past the margin, 44 / 4 = frame 11. The keyframe already has its new frame,
    // while both events above still name 10.
    EXPECT_EQ(keyframe(0).get_frame(), 11);
}

TEST_F(KeyframeTest, ADropReportsTheNewAndThePreviousFrame)
{
    line.add_keyframe(10);
    keyframe_events.watch(keyframe(0), {event_type::value_changed});
    press(at(45));
    // 58 units past the margin is 14.5 frames, so frame 14, whose centre is x 63; less 4 that puts
    // the left edge at 59. The repeated move adds no event.
    move_to(at(63));
    move_to(at(63));
    release(at(63));
    EXPECT_EQ(keyframe(0).get_frame(), 14);
    EXPECT_EQ(keyframe(0).get_rect().x, 59);
    EXPECT_EQ(keyframe_events.take(), (std::vector<fired>{value_changed(event_state::before, 10),
                                                           value_changed(event_state::after, 10)}));
    EXPECT_EQ(timeline_events.take(), (std::vector<fired>{keyframe_changed(10, 10), keyframe_changed(14, 10)}));
    EXPECT_EQ(mouse::get_captured_widget(), nullptr);

    // The next drag starts from 14 and snaps onto the tick of frame 20.
    press(at(63));
    move_to(at(85));
    release(at(85));
    // X 85 is the tick of frame 20, so the keyframe centres on the tick, 85 - 4 = 81, and not on
    // the cell's centre at 87.
    EXPECT_EQ(keyframe(0).get_frame(), 20);
    EXPECT_EQ(keyframe(0).get_rect().x, 81);
    EXPECT_EQ(timeline_events.take(), (std::vector<fired>{keyframe_changed(14, 14), keyframe_changed(20, 14)}));
}

TEST_F(KeyframeTest, APressWithoutMovementOnlySelects)
{
    line.add_keyframe(10);
    line.add_keyframe(30);
    keyframe_events.watch(keyframe(0), {event_type::value_changed});
    click(at(45));
    EXPECT_TRUE(keyframe(0).is_selected());
    EXPECT_EQ(line.get_selected_keyframes(), std::vector<int>{10});
    EXPECT_TRUE(keyframe_events.take().empty());
    EXPECT_TRUE(timeline_events.take().empty());
    // The selected keyframe is drawn on top.
    EXPECT_EQ(line.get_children().back(), &keyframe(0));

    // Selecting another deselects the first.
    click(at(125));
    EXPECT_FALSE(keyframe(0).is_selected());
    EXPECT_TRUE(keyframe(1).is_selected());
    EXPECT_EQ(line.get_selected_keyframes(), std::vector<int>{30});

    // Removing the selected keyframe must also empty the selection, or the list would name a frame
    // that has no keyframe.
    line.remove_keyframe(30);
    EXPECT_TRUE(line.get_selected_keyframes().empty());
    EXPECT_EQ(line.get_keyframes().size(), 1u);
    line.remove_keyframes();
    EXPECT_TRUE(line.get_keyframes().empty());
    // The indicator and the loop mark remain.
    EXPECT_EQ(line.get_children().size(), 2u);
}

TEST_F(KeyframeTest, LockedKeyframesAndRightPressesSelectWithoutDragging)
{
    line.add_keyframe(10);
    // The lock reaches the keyframe that exists as well as the one added after it. Both are
    // tested: the first by a drag that fails, the second by its flag.
    line.set_keyframes_editable(false);
    line.add_keyframe(40);
    EXPECT_FALSE(keyframe(1).is_editable());

    press(at(45));
    // 35 units is far beyond the drag threshold, so only the lock can keep the keyframe on frame
    // 10.
    move_to(at(80));
    move_to(at(90));
    release(at(90));
    EXPECT_TRUE(keyframe(0).is_selected());
    EXPECT_EQ(keyframe(0).get_frame(), 10);

    // Unlocked again, so that the right button alone is what prevents the second drag. X 165 is
    // the tick of frame 40.
    line.set_keyframes_editable(true);
    press(at(165), mouse::right);
    move_to(at(190));
    move_to(at(200));
    release(at(200), mouse::right);
    EXPECT_TRUE(keyframe(1).is_selected());
    EXPECT_EQ(keyframe(1).get_frame(), 40);
    EXPECT_TRUE(timeline_events.take().empty());
}

TEST_F(KeyframeTest, SetIdMovesAndReportsOnRequest)
{
    line.add_keyframe(10);
    // The move without a report leaves the previous frame at 10. That is why the reported move to
    // 20 below names 10 and not 13, and only then does the previous frame become 20.
    keyframe(0).set_id(13, false);
    EXPECT_EQ(keyframe(0).get_rect().x, 55);
    EXPECT_TRUE(timeline_events.take().empty());
    keyframe(0).set_id(20, true);
    EXPECT_EQ(timeline_events.take(), (std::vector<fired>{keyframe_changed(20, 10)}));
    EXPECT_EQ(keyframe(0).get_previous_frame(), 20);
}

TEST_F(KeyframeTest, APressOnTheLoopRangeMovesTheCurrentFrame)
{
    line.set_loop_frame_end(60);
    line.set_loop_frame_begin(20);
    ASSERT_TRUE(line.get_loop_mark().is_visible(false));
    testing::event_recorder frames;
    frames.watch(line, {event_type::value_changed});
    // The range covers x 85 to 245, so the press lands on the loop mark, yet it has to reach the
    // ruler: 145 / 4 = 36.25, frame 36.
    press(at(150));
    EXPECT_EQ(line.get_current_frame(), 36);
    EXPECT_EQ(frames.take().size(), 1u);
    release(at(150));
    EXPECT_EQ(mouse::get_captured_widget(), nullptr);
}

TEST_F(KeyframeTest, MarkersDrawOnTheirFramesInTheirOwnColours)
{
    // A colour of its own for every key the markers and the ruler draw with.
    const struct {
        style_key key;
        vec4 colour;
    } keys[] = {
        {"timeline_mark_color", {0.1f, 0, 0, 1}},
        {"timeline_font_color", {0.2f, 0, 0, 1}},
        {"timeline_indicator_color_normal", {0.3f, 0, 0, 1}},
        {"timeline_key_mark_color_normal", {0.4f, 0, 0, 1}},
        {"timeline_key_mark_color_hover", {0.5f, 0, 0, 1}},
        {"timeline_loop_back_color", {0.6f, 0, 0, 0.2f}},
        {"timeline_loop_mark_color", {0.7f, 0, 0, 1}},
    };
    // Each key gets a red value of its own, so a marker that draws with another marker's key fails
    // the colour checks.
    for (const auto& k : keys)
        line.get_theme().set_style_value(k.key, k.colour);
    const auto colour = [](float red, float alpha = 1) { return std::vector<float>{red, 0, 0, alpha}; };
    using testing::colour_of;

    line.set_frame(13);
    line.add_keyframe(10);
    line.add_keyframe(13);
    // Selected without the mouse, so the hover colour expected for it below comes from the
    // selection and not from a pointer.
    keyframe(1).set_selected(true);
    line.set_loop_frame_end(50);
    line.set_loop_frame_begin(10);
    const int at_10 = line.get_frame_pos(10);
    const int at_13 = line.get_frame_pos(13);
    const int at_50 = line.get_frame_pos(50);
    ASSERT_EQ(at_10, 45);
    ASSERT_EQ(at_13, 59);
    ASSERT_EQ(at_50, 205);

    const std::vector<headless::draw_call> calls = paint_calls(line);
    // Where a call of a marker lands on the ruler: the marker's x plus the
    // call's own.
    const auto ruler_x = [](const headless::draw_call& call) {
        return call.target->get_rect().x + call.at.at(0);
    };

    // The indicator (9 wide, its picture 7 by 10): a one-unit line and the
    // picture, both centred on the current frame.
    const widget& indicator = line.get_indicator();
    const auto bar = calls_of(calls, "draw_rect", &indicator);
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0].at, (std::vector<int>{4, 0, 1, 40}));
    EXPECT_EQ(ruler_x(bar[0]), at_13);
    EXPECT_EQ(colour_of(bar[0].brush), colour(0.3f));
    const auto pointer = calls_of(calls, "draw_image", &indicator);
    ASSERT_EQ(pointer.size(), 1u);
    // The numbers are the place, the corner within the picture, and the size. A 7-unit picture at
    // 1 has its middle at 1 + 3 = 4, the same unit as the line.
    EXPECT_EQ(pointer[0].at, (std::vector<int>{1, 0, 0, 0, 7, 10}));
    EXPECT_EQ(ruler_x(pointer[0]) + 7 / 2, at_13);

    // The loop range: a tinted band from the first frame to the last, their
    // picture halves at its ends and a line on each end frame.
    const widget& loop = line.get_loop_mark();
    const auto band = calls_of(calls, "draw_rect", &loop);
    ASSERT_EQ(band.size(), 1u);
    // From 45 to 205 with both ends counted is 161 units.
    EXPECT_EQ(band[0].at, (std::vector<int>{0, 0, at_50 - at_10 + 1, 40}));
    EXPECT_EQ(ruler_x(band[0]), at_10);
    EXPECT_EQ(colour_of(band[0].brush), colour(0.6f, 0.2f));
    const auto ends = calls_of(calls, "draw_image", &loop);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].at, (std::vector<int>{0, 0, 0, 0, 8, 8}));
    // The right half is taken from x 8 of the picture and ends flush with the band, at 161 - 8 =
    // 153.
    EXPECT_EQ(ends[1].at, (std::vector<int>{at_50 - at_10 + 1 - 8, 0, 8, 0, 8, 8}));
    const auto edges = calls_of(calls, "draw_line", &loop);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0].at, (std::vector<int>{0, 0, 0, 40}));
    EXPECT_EQ(ruler_x(edges[1]), at_50);
    // The last unit of the band is 160, one less than its width, which puts the line on 45 + 160 =
    // 205.
    EXPECT_EQ(edges[1].at, (std::vector<int>{at_50 - at_10, 0, at_50 - at_10, 40}));
    for (const headless::draw_call& edge : edges) {
        EXPECT_EQ(colour_of(edge.pen_color), colour(0.7f));
        EXPECT_FLOAT_EQ(edge.pen_width, 1.0f);
        EXPECT_EQ(edge.pen, pen_style::solid);
    }

    // Keyframes: their 9-unit picture on their frame, the selected one in
    // its second row and the hover colour.
    const struct {
        std::size_t index;
        int frame_x;
        int row_y;
        float brush;
    } keys_drawn[] = {{0, at_10, 0, 0.4f}, {1, at_13, 9, 0.5f}};
    for (const auto& k : keys_drawn) {
        SCOPED_TRACE(k.index);
        const auto picture = calls_of(calls, "draw_image", &keyframe(k.index));
        ASSERT_EQ(picture.size(), 1u);
        // The row is picked by the picture's y: 0 for the normal row, 9 for the selected one.
        EXPECT_EQ(picture[0].at, (std::vector<int>{0, 0, 0, k.row_y, 9, 9}));
        EXPECT_EQ(ruler_x(picture[0]) + 9 / 2, k.frame_x);
        EXPECT_EQ(colour_of(picture[0].brush), colour(k.brush));
    }

    // The ruler's own ticks and labels, under its markers.
    const auto ticks = calls_of(calls, "draw_line", &line);
    ASSERT_EQ(ticks.size(), line.get_marks().size());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const time_line::mark& m = line.get_marks()[i];
        EXPECT_EQ(ticks[i].at, (std::vector<int>{m.top.x, m.top.y, m.bottom.x, m.bottom.y}));
        EXPECT_EQ(colour_of(ticks[i].pen_color), colour(0.1f));
    }
    const auto texts = calls_of(calls, "draw_text", &line);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(colour_of(texts[0].text_color), colour(0.2f));
    EXPECT_EQ(texts[0].align, text_align::center);
    EXPECT_EQ(texts[0].valign, text_valign::center);
}

}  // namespace
}  // namespace qvsdk::ui
