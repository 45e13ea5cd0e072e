/*
 * Checks a scroll bar tied to a panel inside a viewport: the thumb's geometry, the values reached
 * through mouse, wheel and direct calls, and what gets painted. Cases run on both axes place
 * widgets and points by distance along and across the bar, so one table of numbers serves both.
 * make builds a fresh rig, attaches the panel and only then starts recording value_changed. A case
 * then acts on the bar and compares its value, the panel's position (the negated value) and the
 * reported values. Reading the reports empties the recorder, so a call right after the set-up step
 * discards that step's event. The last tests build their own widgets for a missing panel, an
 * unknown type and a bar given itself.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "widget_test_support.h"
#include "qvsdk/ui/widgets/scroll_bar.h"

namespace qvsdk::ui {
namespace {

using strings = std::vector<std::string>;
using testing::rect_of;

// A viewport 100 across at the root's origin holding a panel, and a bar 12
// across at 150 beside it, each laid out along the bar's axis; every case
// runs for both axes.
class ScrollBarTest : public testing::widgets_test, public ::testing::WithParamInterface<scroll_type> {
protected:
    bool vertical() const { return GetParam() == scroll_type::vertical; }

    // A rectangle given along and across the axis.
    ivec4 oriented(int along, int across, int along_length, int across_length) const
    {
        // The rectangle is x, y, width, height, so turning the axis swaps both pairs. The bar's
        // oriented(0, 150, 200, 12) becomes {150, 0, 12, 200} when vertical and {0, 150, 200, 12}
        // when horizontal.
        return vertical() ? ivec4{across, along, across_length, along_length}
                          : ivec4{along, across, along_length, across_length};
    }
    std::vector<int> oriented_rect(int along, int across, int along_length, int across_length) const
    {
        return rect_of(oriented(along, across, along_length, across_length));
    }
    // A point of the bar in root coordinates, at its middle across.
    _vec2<int> on_bar(int along) const { return vertical() ? _vec2<int>{156, along} : _vec2<int>{along, 156}; }
    int panel_position() const { return vertical() ? r->panel.get_rect().y : r->panel.get_rect().x; }

    // Each make replaces the widgets of the previous one.
    void make(int bar_length, bool buttons, int panel_length, int viewport_length)
    {
        // Destroys the old widgets before the new ones exist. The assignment alone would construct
        // the new rig first, leaving both sets alive for a moment.
        r.reset();
        r = std::make_unique<rig>(GetParam(), buttons);
        r->viewport.create(win.get_root_widget(), oriented(0, 0, viewport_length, 100));
        r->panel.set_name("panel");
        r->panel.create(r->viewport, oriented(0, 0, panel_length, 100));
        r->bar.create(win.get_root_widget(), oriented(0, 150, bar_length, 12));
        // Attaching comes before the watch below, so a value_changed fired while attaching is not
        // recorded.
        r->bar.set_scroll_panel(&r->panel);
        // Drops whatever the previous bar left unread, so that a table case starts with an empty
        // record.
        events.take();
        events.watch(r->bar, {event_type::value_changed});
    }

    // The values reported by value changed since the last call.
    std::vector<int> reported()
    {
        std::vector<int> values;
        // take hands over the recorded events and empties the record, so a second call returns
        // only what was fired in between. Tests also call this purely to discard.
        for (const testing::fired& f : events.take())
            values.push_back(event_low(f.value));
        return values;
    }

    // The wheel over the panel.
    void wheel(double amount)
    {
        // This point lies inside the panel and the viewport on both axes, so the wheel reaches the
        // bar by way of its panel and not directly.
        point_at({50, 50});
        win.process_event(event_type::mouse_wheel, pack_event_double(amount));
    }

    scroll_bar& bar() { return r->bar; }
    widget& panel() { return r->panel; }
    widget& viewport() { return r->viewport; }

    // Members are destroyed in reverse order: the bar goes before the panel it points to, and the
    // panel before its parent viewport. Keep this order when adding widgets.
    struct rig {
        rig(scroll_type type, bool buttons) : bar(type, buttons) {}
        widget viewport;
        widget panel;
        scroll_bar bar;
    };
    // Declared before r, so the recorder outlives the bar it watches.
    testing::event_recorder events;
    std::unique_ptr<rig> r;
};

// The fixture's cases run once for each of the two known types. The type that is neither is
// covered by ScrollBarAloneTest, because oriented and on_bar would treat it as horizontal.
INSTANTIATE_TEST_SUITE_P(BothAxes, ScrollBarTest, ::testing::Values(scroll_type::vertical, scroll_type::horizontal),
                         [](const ::testing::TestParamInfo<scroll_type>& info) {
                             return info.param == scroll_type::vertical ? "Vertical" : "Horizontal";
                         });

TEST_P(ScrollBarTest, TheThumbShowsHowMuchOfThePanelIsVisibleAndWhere)
{
    struct scene {
        const char* name;
        int bar_length;
        bool buttons;
        int panel_length;
        int viewport_length;
        int value;
        int range;
        // Points the thumb travels for one unit of value: the track left free by the thumb,
        // divided by the range. It is 0 when there is nothing to scroll.
        float ratio;
        int thumb_start;
        int thumb_length;
    };
    // The range is panel minus viewport, and the thumb is the track less the range but at least
    // 50. A 500 panel in a 200 viewport has range 300, so the thumb is 50 and the ratio (200 - 50)
    // / 300 = 0.5. A 260 panel has range 60, a thumb of 140 and ratio 1. Buttons take 12 from each
    // end: the track is 176 and the ratio 126 / 300, so value 205 puts the thumb at 12 + 86, the
    // 86.1 being cut down.
    const scene cases[] = {
        {"content larger: the shortest thumb", 200, false, 500, 200, 150, 300, 0.5f, 75, 50},
        {"content larger at its start", 200, false, 500, 200, 0, 300, 0.5f, 0, 50},
        {"content larger at its end", 200, false, 500, 200, 300, 300, 0.5f, 150, 50},
        {"between two thumb positions the thumb stays at the lower", 200, false, 500, 200, 151, 300, 0.5f, 75, 50},
        {"a fraction past a position, short of the next", 200, false, 500, 200, 299, 300, 0.5f, 149, 50},
        {"buttons with an uneven ratio", 200, true, 500, 200, 205, 300, 126.0f / 300.0f, 12 + 86, 50},
        {"content a little larger: a long thumb", 200, false, 260, 200, 60, 60, 1.0f, 60, 140},
        {"content equal: the thumb fills the track", 200, false, 200, 200, 0, 0, 0.0f, 0, 200},
        {"content smaller: the thumb fills the track", 200, false, 120, 200, 0, 0, 0.0f, 0, 200},
        {"buttons shorten the track", 200, true, 500, 200, 100, 300, 126.0f / 300.0f, 12 + 42, 50},
        {"buttons with equal content", 200, true, 200, 200, 0, 0, 0.0f, 12, 176},
    };
    for (const scene& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.bar_length, c.buttons, c.panel_length, c.viewport_length);
        // Exact, because the default step of 10 would otherwise turn values such as 151, 205 and
        // 299 into 150, 200 and 290.
        bar().change_value(c.value, true);
        EXPECT_EQ(bar().get_range(), c.range);
        EXPECT_EQ(bar().get_value(), c.value);
        EXPECT_FLOAT_EQ(bar().get_ratio(), c.ratio);
        EXPECT_EQ(panel_position(), -c.value);
        EXPECT_EQ(rect_of(bar().get_thumb_rect()), oriented_rect(c.thumb_start, 0, c.thumb_length, 12));
    }
}

TEST_P(ScrollBarTest, PressesDragsAndTheWheelMoveThePanelWithinItsRange)
{
    struct gesture {
        const char* name;
        int start;
        // Looks up the bar and panel only when called, so it acts on the rig that make has just
        // built and not on one alive when the table was written.
        std::function<void()> act;
        int value;
        std::vector<int> reported;
    };
    // At value 150 the thumb covers 75 to 125 and one point is worth 2 units. A press at 150 puts
    // the thumb's start at 100, giving 200; a press at 20 gives 40. Dragging 13 points asks for
    // 150 + 26 = 176, which is reported, while the value snaps to 170. The wheel reports the value
    // reached instead: -40.9 from 280 ends at 300 and reports 300. At the start it still reports 0
    // although nothing moved.
    const gesture cases[] = {
        {"a press after the thumb brings its end to the press", 150, [&] { click(on_bar(150)); }, 200, {200}},
        {"a press before the thumb brings its start to the press", 150, [&] { click(on_bar(20)); }, 40, {40}},
        {"a press on the thumb moves nothing", 150, [&] { click(on_bar(100)); }, 150, {}},
        {"a press with another button moves nothing", 150, [&] { click(on_bar(150), 2); }, 150, {}},
        {"a drag moves in whole steps", 150, [&] { press(on_bar(90)); move_to(on_bar(100)); }, 170, {170}},
        {"a drag between steps stays", 150, [&] { press(on_bar(90)); move_to(on_bar(103)); }, 170, {176}},
        {"a drag past the end stops there", 150, [&] { press(on_bar(90)); move_to(on_bar(290)); }, 300, {550}},
        {"a drag before the start stops there", 150, [&] { press(on_bar(90)); move_to(on_bar(-40)); }, 0, {-110}},
        {"the wheel scrolls towards the start", 150, [&] { wheel(40.0); }, 110, {110}},
        {"the wheel at the start stays", 0, [&] { wheel(40.0); }, 0, {0}},
        {"the wheel towards the end stops there", 280, [&] { wheel(-40.9); }, 300, {300}},
    };
    for (const gesture& c : cases) {
        SCOPED_TRACE(c.name);
        make(200, false, 500, 200);
        bar().change_value(c.start, true);
        reported();
        c.act();
        EXPECT_EQ(bar().get_value(), c.value);
        EXPECT_EQ(panel_position(), -c.value);
        EXPECT_EQ(reported(), c.reported);
        // The drag cases still hold the button here. Releasing it ends the capture before the next
        // make destroys the bar; after a click it changes nothing.
        release(on_bar(0));
        EXPECT_FALSE(bar().is_dragging());
        EXPECT_EQ(mouse::get_captured_widget(), nullptr);
    }
}

// The thumb spans 75 to 125 at value 150: a press on either edge takes the
// thumb, one point beside it moves the panel.
TEST_P(ScrollBarTest, TheThumbIsHitUpToItsEdges)
{
    struct press_case {
        int along;
        bool drags;
        int value;
    };
    // A press beside the thumb is exact, not snapped: at 74 the thumb's start moves to 74, which
    // is value 148, and at 126 its end moves there, so the start is 76 and the value 152.
    for (const press_case& c : {press_case{75, true, 150}, press_case{125, true, 150}, press_case{74, false, 148},
                                press_case{126, false, 152}}) {
        SCOPED_TRACE(c.along);
        make(200, false, 500, 200);
        bar().change_value(150, true);
        press(on_bar(c.along));
        EXPECT_EQ(bar().is_dragging(), c.drags);
        EXPECT_EQ(bar().get_value(), c.value);
        // A drag from the edge carries the thumb with it, 10 points for 20.
        if (c.drags) {
            move_to(on_bar(c.along + 10));
            EXPECT_EQ(bar().get_value(), 170);
        }
        release(on_bar(c.along));
    }
    // Across the axis too: the bar's near side is the thumb's edge.
    make(200, false, 500, 200);
    bar().change_value(150, true);
    // The bar begins at 150 across, so this point is on its outermost edge, while 100 along lies
    // well within the thumb.
    press(vertical() ? _vec2<int>{150, 100} : _vec2<int>{100, 150});
    EXPECT_TRUE(bar().is_dragging());
    release(on_bar(0));
}

TEST_P(ScrollBarTest, ADragHoldsTheMouseUntilTheLeftButtonIsReleased)
{
    make(200, false, 500, 200);
    bar().change_value(150, true);
    press(on_bar(90));
    EXPECT_TRUE(bar().is_dragging());
    EXPECT_EQ(mouse::get_captured_widget(), &bar());
    // Button 2 must not end a drag that the left button began, so the state is checked again
    // before the real release.
    release(on_bar(90), 2);
    EXPECT_TRUE(bar().is_dragging());
    // Moves far outside the bar still reach it.
    move_to(vertical() ? _vec2<int>{5, 100} : _vec2<int>{100, 5});
    EXPECT_EQ(bar().get_value(), 170);
    release(on_bar(90));
    EXPECT_FALSE(bar().is_dragging());
    EXPECT_EQ(mouse::get_captured_widget(), nullptr);
}

TEST_P(ScrollBarTest, APanelThatFitsCannotBeScrolled)
{
    make(200, false, 200, 200);
    // The thumb fills the whole track, so all three points land on it and the moves are drags with
    // a range of 0. The last one also leaves the bar's end.
    for (const int along : {20, 150, 199}) {
        click(on_bar(along));
        press(on_bar(along));
        move_to(on_bar(along + 30));
        release(on_bar(along + 30));
    }
    wheel(-40.0);
    bar().change_value(50, true);
    EXPECT_EQ(bar().get_value(), 0);
    EXPECT_EQ(panel_position(), 0);
    EXPECT_EQ(rect_of(bar().get_thumb_rect()), oriented_rect(0, 0, 200, 12));
}

TEST_P(ScrollBarTest, ValuesSnapToStepsUnlessExactAndReportWhatWasAskedOrReached)
{
    struct move {
        const char* name;
        std::function<void()> act;
        int value;
        int reported;
    };
    // change_value reports the number it was given, before snapping and clamping: 47 is reported
    // though 40 is reached. change_scroll subtracts its amount, so -47 from 100 makes 147, and it
    // reports the result after snapping, 140. Snapping goes to multiples of step, so 100 with a
    // step of 30 becomes 90.
    const move cases[] = {
        {"a value snaps towards zero", [&] { bar().change_value(47, false); }, 40, 47},
        {"an exact value stays", [&] { bar().change_value(47, true); }, 47, 47},
        {"a negative value is the start", [&] { bar().change_value(-47, false); }, 0, -47},
        {"a value past the range is the end", [&] { bar().change_value(1000, false); }, 300, 1000},
        {"a scroll snaps towards zero", [&] { bar().change_scroll(-47, false); }, 140, 140},
        {"an exact scroll stays", [&] { bar().change_scroll(-47, true); }, 147, 147},
        {"a larger step", [&] { bar().step = 30; bar().change_value(100, false); }, 90, 100},
        {"a step of zero snaps nothing", [&] { bar().step = 0; bar().change_scroll(-7, false); }, 107, 107},
    };
    for (const move& c : cases) {
        SCOPED_TRACE(c.name);
        make(200, false, 500, 200);
        bar().change_value(100, true);
        reported();
        c.act();
        EXPECT_EQ(bar().get_value(), c.value);
        EXPECT_EQ(panel_position(), -c.value);
        EXPECT_EQ(reported(), std::vector<int>{c.reported});
    }
}

TEST_P(ScrollBarTest, TheBarFollowsThePanelAndItsViewport)
{
    make(200, false, 500, 200);

    // Moved by its owner.
    panel().set_rect(oriented(-120, 0, 500, 100));
    // The panel's position is the source here: -120 along the axis reads back as value 120, and
    // the thumb moves to 120 * 0.5 = 60.
    EXPECT_EQ(bar().get_value(), 120);
    EXPECT_EQ(rect_of(bar().get_thumb_rect()), oriented_rect(60, 0, 50, 12));

    // Grown: a longer range, a slower thumb.
    panel().set_rect(oriented(-120, 0, 800, 100));
    EXPECT_EQ(bar().get_range(), 600);
    // Range 600 leaves the thumb at its shortest, 50, so the ratio is 150 / 600 and the same value
    // 120 now puts it at 30.
    EXPECT_FLOAT_EQ(bar().get_ratio(), 0.25f);
    EXPECT_EQ(rect_of(bar().get_thumb_rect()), oriented_rect(30, 0, 50, 12));

    // Shrunk below where it was scrolled: pulled back to its end.
    reported();
    panel().set_rect(oriented(-120, 0, 300, 100));
    EXPECT_EQ(bar().get_range(), 100);
    EXPECT_EQ(bar().get_value(), 100);
    EXPECT_EQ(panel_position(), -100);
    EXPECT_EQ(reported(), std::vector<int>{100});

    // A larger viewport pulls a panel scrolled to its end back, never past
    // its start.
    make(200, false, 500, 200);
    bar().change_value(300, true);
    // The panel's end was at 500 - 300 = 200, the old viewport's edge. With 300 visible the
    // furthest position is -200, so the panel has to move for its end to meet the new edge.
    viewport().set_rect(oriented(0, 0, 300, 100));
    EXPECT_EQ(panel_position(), -200);
    EXPECT_EQ(bar().get_value(), 200);
    EXPECT_EQ(bar().get_range(), 200);
    viewport().set_rect(oriented(0, 0, 800, 100));
    EXPECT_EQ(panel_position(), 0);
    EXPECT_EQ(bar().get_range(), 0);
    EXPECT_EQ(rect_of(bar().get_thumb_rect()), oriented_rect(0, 0, 200, 12));

    // A smaller viewport leaves the panel where it is.
    make(200, false, 500, 200);
    bar().change_value(100, true);
    viewport().set_rect(oriented(0, 0, 150, 100));
    EXPECT_EQ(panel_position(), -100);
    EXPECT_EQ(bar().get_range(), 350);

    // A resized bar keeps the value and measures its thumb again.
    bar().set_rect(oriented(0, 150, 400, 12));
    EXPECT_EQ(bar().get_value(), 100);
    // The range is 350, so the longer track gives (400 - 50) / 350 = 1 and the thumb starts at the
    // value itself.
    EXPECT_EQ(rect_of(bar().get_thumb_rect()), oriented_rect(100, 0, 50, 12));
}

TEST_P(ScrollBarTest, ArrowButtonsStepOnRelease)
{
    make(200, true, 500, 200);
    EXPECT_EQ(rect_of(bar().get_first_button_rect()), oriented_rect(0, 0, 12, 12));
    EXPECT_EQ(rect_of(bar().get_second_button_rect()), oriented_rect(188, 0, 12, 12));
    bar().change_value(100, true);
    reported();

    // Neither press moves the panel or reports anything; the step belongs to the release.
    press(on_bar(5));
    press(on_bar(195));
    EXPECT_EQ(bar().get_value(), 100);
    EXPECT_EQ(reported(), std::vector<int>{});

    release(on_bar(5));
    EXPECT_EQ(bar().get_value(), 90);
    release(on_bar(195));
    // This release has no press of its own before it and still steps, from 100 to 110: the place
    // of the release is what counts.
    release(on_bar(190));
    EXPECT_EQ(bar().get_value(), 110);
    EXPECT_EQ(reported(), (std::vector<int>{90, 100, 110}));

    // Clamped at both ends.
    bar().change_value(5, true);
    release(on_bar(5));
    EXPECT_EQ(bar().get_value(), 0);
    bar().change_value(295, true);
    release(on_bar(195));
    EXPECT_EQ(bar().get_value(), 300);
}

TEST_P(ScrollBarTest, PaintsTrackThumbGripAndButtonsWithTheirHalfOfTheArrowSheet)
{
    make(200, true, 500, 200);
    bar().change_value(100, true);
    const strings drawn = paint(bar());
    // Value 100 puts the thumb at 12 + 42 = 54. The three grip lines are 3 apart around its
    // middle, 54 + 25 = 79. Each arrow is centred in its 12 by 12 button, and the second takes the
    // other half of the sheet, from offset 4.
    const strings expected =
        vertical() ? strings{"draw_rect 0 0 12 200", "draw_rect 0 54 12 50", "draw_line 4 76 8 76",
                             "draw_line 4 79 8 79", "draw_line 4 82 8 82", "draw_rect 0 0 12 12",
                             "draw_line 0 0 12 0", "draw_image 2 4 from 0 0 8 4", "draw_rect 0 188 12 12",
                             "draw_line 0 188 12 188", "draw_image 2 192 from 0 4 8 4"}
                   : strings{"draw_rect 0 0 200 12", "draw_rect 54 0 50 12", "draw_line 76 4 76 8",
                             "draw_line 79 4 79 8", "draw_line 82 4 82 8", "draw_rect 0 0 12 12",
                             "draw_line 0 0 0 12", "draw_image 4 2 from 0 0 4 8", "draw_rect 188 0 12 12",
                             "draw_line 188 0 188 12", "draw_image 192 2 from 4 0 4 8"};
    // The first and last entries are the start_draw and end_draw calls around the painting and are
    // left out of the comparison.
    EXPECT_EQ(strings(drawn.begin() + 1, drawn.end() - 1), expected);
    // The arrows stay on every paint.
    EXPECT_EQ(only(paint(bar()), "draw_image").size(), 2u);
    EXPECT_FLOAT_EQ(pen().pen_width, 1.0f);
    EXPECT_EQ(pen().pen, pen_style::solid);
}

TEST_P(ScrollBarTest, AnotherPanelReplacesTheFirst)
{
    make(200, false, 500, 200);
    widget other;
    other.create(viewport(), oriented(-50, 0, 1000, 100));
    // Attaching brings the panel to the start: it was created at -50 and is expected at 0.
    bar().set_scroll_panel(&other);
    EXPECT_EQ(vertical() ? other.get_rect().y : other.get_rect().x, 0);
    EXPECT_EQ(bar().get_range(), 800);
    // The first panel's wheel no longer scrolls.
    event_manager::instance().fire_event(&panel(), event_type::mouse_wheel, pack_event_double(-40.0));
    EXPECT_EQ(bar().get_value(), 0);
    EXPECT_EQ(vertical() ? other.get_rect().y : other.get_rect().x, 0);
}

class ScrollBarAloneTest : public testing::widgets_test {};

TEST_F(ScrollBarAloneTest, WithoutAPanelTheBarReportsButMovesNothing)
{
    scroll_bar bar(scroll_type::vertical, false);
    bar.create(win.get_root_widget(), {150, 0, 12, 200});
    EXPECT_EQ(bar.step, 10);
    // With no panel there is no range, so the thumb fills the track, as it does for a panel that
    // fits.
    EXPECT_EQ(rect_of(bar.get_thumb_rect()), (std::vector<int>{0, 0, 12, 200}));
    testing::event_recorder events;
    events.watch(bar, {event_type::value_changed});
    press({155, 20});
    move_to({155, 60});
    release({155, 60});
    win.process_event(event_type::mouse_wheel, pack_event_double(30.0));
    EXPECT_EQ(events.take().size(), 2u);
    EXPECT_EQ(bar.get_value(), 0);
}

TEST_F(ScrollBarAloneTest, AnUnknownTypeDrawsAndScrollsNothing)
{
    widget viewport;
    viewport.create(win.get_root_widget(), {0, 0, 100, 100});
    widget panel;
    panel.create(viewport, {0, -30, 500, 500});
    scroll_bar bar(static_cast<scroll_type>(2), true);
    bar.create(win.get_root_widget(), {150, 0, 12, 200});
    bar.set_scroll_panel(&panel);
    bar.change_value(40, true);
    // A known type would have moved the panel to 0 on attaching and to -40 for the value. Here it
    // keeps its own -30.
    EXPECT_EQ(rect_of(panel.get_rect()), (std::vector<int>{0, -30, 500, 500}));
    EXPECT_EQ(paint(bar), (strings{"start_draw scroll_bar -100000 -100000 100000 100000", "end_draw scroll_bar"}));
}

#if !defined(QV_NO_ASSERTS)
// Compiled only with assertions on, because the death comes from one. The text is matched against
// what the dying process writes to stderr, so it must follow the library's message letter for
// letter.
TEST_F(ScrollBarAloneTest, ABarCannotScrollItself)
{
    scroll_bar bar(scroll_type::vertical, false);
    EXPECT_DEATH(bar.set_scroll_panel(&bar), "Scroll panel is set o it's own");
}
#endif

}  // namespace
}  // namespace qvsdk::ui
