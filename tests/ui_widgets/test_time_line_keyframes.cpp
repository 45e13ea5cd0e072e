#include <string>
#include <vector>

#include "widget_test_support.h"
#include "qvsdk/ui/widgets/time_line.h"

namespace qvsdk::ui {
namespace {

using testing::fired;

std::uint64_t changed(int frame, int previous)
{
    return (static_cast<std::uint64_t>(frame) << 32) | static_cast<std::uint32_t>(previous);
}

fired keyframe_changed(int frame, int previous)
{
    return {event_type::keyframe_changed, event_state::after, event_agent::program, changed(frame, previous)};
}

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
    EXPECT_EQ(line.get_children().size(), 4u);
    EXPECT_EQ(keyframe(0).get_rect().x, 45 - 4);
    EXPECT_EQ(keyframe(1).get_rect().x, 59 - 4);
    EXPECT_EQ(keyframe(0).get_rect().width, 9);

    // Keyframes follow a resize: 10 frames per 80 units now.
    line.set_rect({0, 50, 810, 40});
    EXPECT_EQ(keyframe(0).get_rect().x, 85 - 4);
}

TEST_F(KeyframeTest, ADragStartsBeyondThreeUnits)
{
    line.add_keyframe(10);
    keyframe_events.watch(keyframe(0), {event_type::value_changed});
    press(at(45));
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
    EXPECT_EQ(keyframe(0).get_frame(), 11);
}

TEST_F(KeyframeTest, ADropReportsTheNewAndThePreviousFrame)
{
    line.add_keyframe(10);
    keyframe_events.watch(keyframe(0), {event_type::value_changed});
    press(at(45));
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

    line.remove_keyframe(30);
    EXPECT_TRUE(line.get_selected_keyframes().empty());
    EXPECT_EQ(line.get_keyframes().size(), 1u);
    line.remove_keyframes();
    EXPECT_TRUE(line.get_keyframes().empty());
    EXPECT_EQ(line.get_children().size(), 2u);
}

TEST_F(KeyframeTest, LockedKeyframesAndRightPressesSelectWithoutDragging)
{
    line.add_keyframe(10);
    line.set_keyframes_editable(false);
    line.add_keyframe(40);
    EXPECT_FALSE(keyframe(1).is_editable());

    press(at(45));
    move_to(at(80));
    move_to(at(90));
    release(at(90));
    EXPECT_TRUE(keyframe(0).is_selected());
    EXPECT_EQ(keyframe(0).get_frame(), 10);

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
    press(at(150));
    EXPECT_EQ(line.get_current_frame(), 36);
    EXPECT_EQ(frames.take().size(), 1u);
    release(at(150));
    EXPECT_EQ(mouse::get_captured_widget(), nullptr);
}

}  // namespace
}  // namespace qvsdk::ui
