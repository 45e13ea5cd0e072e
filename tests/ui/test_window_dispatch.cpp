/*
 * Feeds platform events into a window and checks which widgets, and whether the window itself,
 * receive them. The fixture builds a fixed layout and watches it with an event_log; send() places
 * the pointer, passes an event to process_event(), and the log then shows the receivers in order.
 * Focus, hover, mouse capture and a pending double click persist between events, so the outcome
 * depends on what was sent before. Further tests cover hit testing, resizing by the user, widget
 * timers, and the clean-up when a widget that holds such state is destroyed.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui_test_support.h"

namespace qvsdk::ui {
namespace {

using testing::event_log;
using strings = std::vector<std::string>;

// As a namespace-scope object the list keeps its backing array for the whole run, so each watch
// call can read it. Watching drop here is also what makes verify_event() accept it later.
const std::initializer_list<event_type> input_events = {
    event_type::mouse_up,     event_type::mouse_down,   event_type::mouse_double_click, event_type::mouse_enter,
    event_type::mouse_leave,  event_type::mouse_move,   event_type::key_down,           event_type::key_down_raw,
    event_type::key_up,       event_type::key_char,     event_type::focus_gained,       event_type::focus_lost,
    event_type::drop,         event_type::ime_composition,
};

// A window of 300 by 200 at (100, 100) holding:
//   panel (10, 10, 100, 100) with label (10, 10, 50, 20) inside,
//   button (150, 10, 100, 100), and the disabled off (10, 150, 50, 30).
class DispatchTest : public testing::window_test {
protected:
    void SetUp() override
    {
        window_test::SetUp();
        panel.create(win.get_root_widget(), {10, 10, 100, 100});
        label.create(panel, {10, 10, 50, 20});
        button.create(win.get_root_widget(), {150, 10, 100, 100});
        off.create(win.get_root_widget(), {10, 150, 50, 30});
        off.enable(false);
        // off is watched although it is disabled, so an event that wrongly reached it would appear
        // in the log.
        for (auto [w, name] : {std::pair<widget*, const char*>{&panel, "panel"}, {&label, "label"}, {&button, "button"},
                               {&off, "off"}})
            log.watch(*w, name, input_events);
        // Only the panel scrolls: a wheel over the label must reach it.
        log.watch(panel, "panel", {event_type::mouse_wheel});
        log.watch(win, "window", input_events);
        log.watch(win, "window", {event_type::mouse_wheel, event_type::resized, event_type::session_lock,
                                  event_type::session_unlock});
    }

    // The pointer is placed first because the value of a mouse event carries no position.
    void send(_vec2<int> pointer, event_type type, std::uint64_t value)
    {
        headless::set_pointer(win, pointer);
        win.process_event(type, value);
    }

public:
    // Public because the before callbacks get a DispatchTest&, and a test body, being a derived
    // class, may not reach protected members through a reference to its base.
    widget panel;
    widget label;
    widget button;
    widget off;
    event_log log;
};

struct dispatch_case {
    const char* name;
    _vec2<int> pointer;
    event_type type;
    std::uint64_t value;
    strings expected;
    std::function<void(DispatchTest&)> before = nullptr;
};

// The rows form one sequence, so moving one changes what later ones should expect. The first row
// gives button the focus, which is why the key rows name button with the pointer at (0, 0). The
// press on the disabled widget leaves that focus alone, and the double click makes just the next
// up disappear.
TEST_F(DispatchTest, EventsReachTheWidgetsTheRulesName)
{
    const std::string wheel = std::to_string(pack_event_double(60.0));
    // Key, mouse and drop values pass through whole: 0x4100000000 is 65 * 2^32 = 279172874240.
    // Window focus and session events arrive as 0 whatever was sent. Entering a widget replaces
    // its first mouse_move, while the window still gets the move. During the capture the hovered
    // widget stays button, even at (12, 12) over panel, so the first move after the release
    // reports a leave and then an enter.
    const dispatch_case cases[] = {
        {"down takes the focus", {160, 20}, event_type::mouse_down, 0,
         {"button focus_gained 0", "button mouse_down 0", "window mouse_down 0"}},
        {"up goes to the widget and the window", {160, 20}, event_type::mouse_up, 0,
         {"button mouse_up 0", "window mouse_up 0"}},
        {"a disabled widget gets nothing", {20, 160}, event_type::mouse_down, 2, {"window mouse_down 2"}},
        {"double click", {160, 20}, event_type::mouse_double_click, 0,
         {"button mouse_double_click 0", "window mouse_double_click 0"}},
        {"the up after a double click is swallowed", {160, 20}, event_type::mouse_up, 0, {}},
        {"the next up is not", {160, 20}, event_type::mouse_up, 0, {"button mouse_up 0", "window mouse_up 0"}},
        {"wheel climbs to the first widget with an entry", {25, 25}, event_type::mouse_wheel,
         pack_event_double(60.0), {"panel mouse_wheel " + wheel}},
        {"wheel over nothing that scrolls", {160, 20}, event_type::mouse_wheel, 5, {}},
        {"keys go to the focused widget and the window", {0, 0}, event_type::key_down, 65,
         {"button key_down 65", "window key_down 65"}},
        {"raw keys too", {0, 0}, event_type::key_down_raw, 0x4100000000, {"button key_down_raw 279172874240",
                                                                           "window key_down_raw 279172874240"}},
        {"key up", {0, 0}, event_type::key_up, 65, {"button key_up 65", "window key_up 65"}},
        {"typed text", {0, 0}, event_type::key_char, 'a', {"button key_char 97", "window key_char 97"}},
        {"composition goes to the focused widget only", {0, 0}, event_type::ime_composition, 1,
         {"button ime_composition 1"}},
        {"a drop goes to the widget under the pointer only, not its parents", {20, 20}, event_type::drop, 1234,
         {"label drop 1234"}},
        {"window focus reaches the focused widget", {0, 0}, event_type::focus_lost, 9,
         {"button focus_lost 0", "window focus_lost 0"}},
        {"session lock", {0, 0}, event_type::session_lock, 3, {"window session_lock 0"}},
        {"codes without a rule are ignored", {160, 20}, static_cast<event_type>(19), 0, {}},
        {"a draw request is not input", {160, 20}, event_type::draw, 0, {}},
        {"nor is a value change", {160, 20}, event_type::value_changed, 0, {}},
        {"a code beyond the table", {160, 20}, static_cast<event_type>(4000), 0, {}},
        {"moving onto a widget enters it", {12, 12}, event_type::mouse_move, 0,
         {"panel mouse_enter 0", "window mouse_move 0"}},
        {"from one widget to another", {160, 20}, event_type::mouse_move, 0,
         {"panel mouse_leave 0", "button mouse_enter 0", "window mouse_move 0"}},
        {"within a widget", {170, 30}, event_type::mouse_move, 2, {"button mouse_move 2", "window mouse_move 2"}},
        {"leaving the window", {400, 400}, event_type::mouse_leave, 0, {"button mouse_leave 0"}},
        {"coming back enters again", {170, 30}, event_type::mouse_move, 0,
         {"button mouse_enter 0", "window mouse_move 0"}},
        {"moves go to the captured widget alone", {12, 12}, event_type::mouse_move, 0, {"button mouse_move 0"},
         [](DispatchTest& t) { mouse::capture_widget(t.button); }},
        {"so do ups, outside it too", {290, 190}, event_type::mouse_up, 0, {"button mouse_up 0"}},
        {"downs do not consult the capture", {12, 12}, event_type::mouse_down, 0,
         {"button focus_lost 0", "panel focus_gained 0", "panel mouse_down 0", "window mouse_down 0"}},
        {"after release the hover picks up again", {12, 12}, event_type::mouse_move, 0,
         {"button mouse_leave 0", "panel mouse_enter 0", "window mouse_move 0"},
         [](DispatchTest& t) { mouse::release_widget(t.button); }},
    };
    // Drops what the set-up may have logged, since each row is compared with the complete log.
    log.take();
    for (const dispatch_case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            c.before(*this);
        send(c.pointer, c.type, c.value);
        EXPECT_EQ(log.take(), c.expected);
    }
}

TEST_F(DispatchTest, SessionEventsReachTheWindowWithValueZero)
{
    log.take();
    win.process_event(event_type::session_lock, 5);
    win.process_event(event_type::session_unlock, 6);
    EXPECT_EQ(log.take(), (strings{"window session_lock 0", "window session_unlock 0"}));
}

TEST_F(DispatchTest, HitTestingFindsTheDeepestVisibleWidget)
{
    EXPECT_EQ(win.get_widget_at_pos({25, 25}), &label);
    EXPECT_EQ(win.get_widget_at_pos({15, 15}), &panel);
    EXPECT_EQ(win.get_widget_at_pos({5, 5}), &win.get_root_widget());
    // The right edge is outside: with a width of 300, the last x that hits is 299.
    EXPECT_EQ(win.get_widget_at_pos({300, 10}), nullptr);
    EXPECT_EQ(win.get_widget_at_pos({-1, 10}), nullptr);
    label.show(false);
    EXPECT_EQ(win.get_widget_at_pos({25, 25}), &panel);
    // The last child is on top.
    widget cover;
    cover.create(win.get_root_widget(), {0, 0, 300, 200});
    EXPECT_EQ(win.get_widget_at_pos({25, 25}), &cover);
    // Hiding the root hides what is below it, so even the root is no longer found.
    win.get_root_widget().show(false);
    EXPECT_EQ(win.get_widget_at_pos({25, 25}), nullptr);
}

TEST_F(DispatchTest, VerifyEventAsksTheWidgetUnderThePointer)
{
    headless::set_pointer(win, {20, 20});
    // label has an entry for drop and none for clicked. off was given a drop entry too, but a
    // disabled widget answers false.
    EXPECT_TRUE(win.verify_event(event_type::drop));
    EXPECT_FALSE(win.verify_event(event_type::clicked));
    headless::set_pointer(win, {20, 160});
    EXPECT_FALSE(win.verify_event(event_type::drop));  // disabled
}

TEST_F(DispatchTest, AUserResizeReachesTheRootWidgetAndItsAnchors)
{
    widget footer;
    footer.create(win.get_root_widget(), {0, 170, 300, 30});
    footer.set_anchor(anchor_type::left, 0);
    footer.set_anchor(anchor_type::right, 0);
    footer.set_anchor(anchor_type::bottom, 0);
    log.take();

    // The packed size is used for the root, while the window's own handlers see the value 0. The
    // anchors then put footer at 400 - 30 = 370 with the full width of 500.
    win.process_event(event_type::resized, pack_event_pair(500, 400));
    EXPECT_EQ(log.take(), strings{"window resized 0"});
    EXPECT_EQ(win.get_root_widget().get_rect().width, 500);
    EXPECT_EQ(win.get_root_widget().get_rect().height, 400);
    EXPECT_EQ(footer.get_rect().width, 500);
    EXPECT_EQ(footer.get_rect().y, 370);
}

TEST_F(DispatchTest, ADestroyedWidgetLeavesNoCaptureTimerOrPointer)
{
    auto dragged = std::make_unique<widget>();
    dragged->create(win.get_root_widget(), {200, 150, 50, 40});
    int ticks = 0;
    event_manager::instance().add_event(dragged.get(), &win, event_type::timer, [&](const event_info&) { ++ticks; });
    dragged->add_timer(1, 10, false);
    dragged->add_timer(2, 30, true);
    // The press gives dragged the focus, the move makes it the hovered widget, and the capture and
    // two timers follow, so each kind of reference to it exists before it is destroyed.
    send({210, 160}, event_type::mouse_down, 0);
    send({210, 160}, event_type::mouse_move, 0);
    mouse::capture_widget(*dragged);
    ASSERT_TRUE(headless::platform_of(win).captured);
    headless::advance_clock(10);
    EXPECT_EQ(ticks, 1);

    // The one-shot timer was due at 30 ms and the repeating one at 20 ms, and neither may fire
    // after this. The focus becomes null and does not fall back to the root widget.
    dragged.reset();
    EXPECT_EQ(mouse::get_captured_widget(), nullptr);
    EXPECT_FALSE(headless::platform_of(win).captured);
    EXPECT_TRUE(headless::platform_of(win).timers.empty());
    EXPECT_EQ(win.get_focused_widget(), nullptr);
    EXPECT_EQ(win.get_hovered_widget(), nullptr);
    headless::advance_clock(100);
    EXPECT_EQ(ticks, 1);

    // Input keeps working without them.
    log.take();
    send({160, 20}, event_type::mouse_move, 0);
    EXPECT_EQ(log.take(), (strings{"button mouse_enter 0", "window mouse_move 0"}));
}

TEST_F(DispatchTest, WidgetTimersTickWithTheirIds)
{
    strings ticks;
    event_manager::instance().add_event(&button, &win, event_type::timer,
                                        [&](const event_info& info) { ticks.push_back(std::to_string(info.value)); });
    button.add_timer(7, 40, false);
    button.add_timer(7, 10, false);  // already set: unchanged
    button.add_timer(8, 50, true);
    EXPECT_TRUE(button.has_timer(7));
    headless::advance_clock(100);
    // Timer 7 ticks at 40 and 80 ms, timer 8 once at 50. Had the second add changed 7 to 10 ms, it
    // would have ticked far more often.
    EXPECT_EQ(ticks, (strings{"7", "8", "7"}));
    EXPECT_FALSE(button.has_timer(8));

    // A one-shot timer may set itself again from its own tick.
    ticks.clear();
    // The earlier handler stays attached and records the ids; this one just sets the timer again.
    // Adding an id that is set changes nothing, so 9 has to be free by the time its handler runs,
    // or the chain of ticks at 15, 30 and 45 ms would break off.
    event_manager::instance().add_event(&button, &win, event_type::timer, [&](const event_info& info) {
        if (info.value == 9)
            button.add_timer(9, 15, true);
    });
    button.remove_timer(7);
    button.add_timer(9, 15, true);
    headless::advance_clock(45);
    EXPECT_EQ(ticks, (strings{"9", "9", "9"}));
}

#if !defined(QV_NO_ASSERTS)
TEST_F(DispatchTest, ReleasingAWidgetThatHoldsNoCaptureStops)
{
    mouse::capture_widget(button);
    EXPECT_DEATH(mouse::release_widget(panel), "The widget to be released is different from the captured widget");
    // The failed release happened in the child process of EXPECT_DEATH, so button still holds the
    // capture here and has to give it up before the fixture is torn down.
    mouse::release_widget(button);
}
#endif

}  // namespace
}  // namespace qvsdk::ui
