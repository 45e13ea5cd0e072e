/*
 * Exercises a headless window's painting, modal loop, visibility events, tree printing and
 * destruction. Paint tests draw into a recording drawer and compare its log, to which draw
 * handlers add their own lines, so one list shows the whole order. Modal tests queue functions in
 * the platform's modal_script before calling show_modal, which runs them inside its loop. The last
 * two tests use no fixture and build their own window.
 */
#include <string>
#include <vector>

#include "ui_test_support.h"

namespace qvsdk::ui {
namespace {

using testing::event_log;
using strings = std::vector<std::string>;

class PaintTest : public testing::window_test {
protected:
    // The drawer's record with every draw event in its place.
    strings paint(const ivec4& dirty)
    {
        // Emptied first, so that the returned lines come from this pass alone.
        headless::drawer_of(win).log.clear();
        win.process_draw(&win.get_root_widget(), dirty);
        return headless::drawer_of(win).log;
    }

    void name(widget& w, const char* label)
    {
        w.set_name(label);
        // The handler keeps the label's pointer, not a copy, so the text must live as long as the
        // handler; the tests pass string literals.
        event_manager::instance().add_event(&w, &win, event_type::draw, [this, label](const event_info&) {
            headless::drawer_of(win).log.push_back(std::string("draw ") + label);
        });
    }
};

TEST_F(PaintTest, ParentsPaintBeforeChildrenInListOrderWithShadowsBetween)
{
    widget panel;
    widget first;
    widget second;
    widget hidden;
    widget far_away;
    name(panel, "panel");
    name(first, "first");
    name(second, "second");
    name(hidden, "hidden");
    name(far_away, "far");
    panel.create(win.get_root_widget(), {10, 10, 100, 100});
    first.create(panel, {0, 0, 20, 20});
    second.create(panel, {30, 0, 20, 20});
    hidden.create(panel, {60, 0, 20, 20});
    far_away.create(win.get_root_widget(), {250, 150, 40, 40});
    hidden.show(false);
    second.shadow.enabled = true;
    second.shadow.offset = {0, 5};
    second.shadow.size = 10;

    // The panel draws the shadow of second before either child starts, so the shadow lies beneath
    // first as well. Its numbers are the child's rectangle in the panel, then the offset 0 5 and
    // the size 10. hidden is left out because it is not shown, far_away because it starts at 250,
    // beyond the dirty 120.
    const strings expected = {
        "start_draw BaseWidget 0 0 120 120",
        "start_draw panel 0 0 120 120",
        "draw panel",
        "draw_shadow 30 0 20 20 0 5 10",
        "start_draw first 0 0 120 120",
        "draw first",
        "end_draw first",
        "start_draw second 0 0 120 120",
        "draw second",
        "end_draw second",
        "end_draw panel",
        "end_draw BaseWidget",
    };
    EXPECT_EQ(paint({0, 0, 120, 120}), expected);
}

TEST_F(PaintTest, OnlyWidgetsThatMeetTheDirtyAreaPaint)
{
    widget panel;
    widget child;
    name(panel, "panel");
    name(child, "child");
    panel.create(win.get_root_widget(), {100, 100, 50, 50});
    child.create(panel, {10, 10, 10, 10});

    struct case_ {
        const char* name;
        ivec4 dirty;
        strings drawn;
    };
    // In the window the child starts at 100 + 10 = 110. A dirty area ending at 100 therefore meets
    // only the panel, whose corner is at 100: touching counts. The last area matches the child's
    // rectangle within its parent, 10 to 20, and must paint nothing.
    const case_ cases[] = {
        {"outside", {0, 0, 50, 50}, {}},
        {"touching the corner", {0, 0, 100, 100}, {"draw panel"}},
        {"the child's window position", {112, 112, 115, 115}, {"draw panel", "draw child"}},
        {"the child's own position is not its window position", {10, 10, 20, 20}, {}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        strings drawn;
        for (const std::string& line : paint(c.dirty)) {
            // A prefix test; the trailing space keeps draw_shadow lines out.
            if (line.rfind("draw ", 0) == 0)
                drawn.push_back(line);
        }
        EXPECT_EQ(drawn, c.drawn);
    }
}

TEST_F(PaintTest, RepaintRequestsAreDroppedWhileHeld)
{
    widget w;
    w.create(win.get_root_widget(), {0, 0, 10, 10});
    // Drops areas requested during setup, so that the counts below belong to this test's own
    // calls.
    headless::platform_of(win).update_areas.clear();
    win.hold_updates(true);
    w.update(true);
    EXPECT_TRUE(headless::platform_of(win).update_areas.empty());
    EXPECT_EQ(headless::platform_of(win).flushes, 0);
    win.hold_updates(false);
    w.update(true);
    // One area, not two: the request made while held was not kept for the release.
    EXPECT_EQ(headless::platform_of(win).update_areas.size(), 1u);
    EXPECT_EQ(headless::platform_of(win).flushes, 1);

    // The requested area is painted: the root widget and the widget in it.
    headless::drawer_of(win).log.clear();
    headless::paint(win);
    EXPECT_EQ(headless::drawer_of(win).log.front(), "start_draw BaseWidget 0 0 10 10");
    // A start and an end line for each of the two widgets; neither has a draw handler to add more.
    EXPECT_EQ(headless::drawer_of(win).log.size(), 4u);
    EXPECT_TRUE(headless::platform_of(win).update_areas.empty());
}

class ModalTest : public testing::window_test {
protected:
    void SetUp() override
    {
        window_test::SetUp();
        log.watch(win, "window", {event_type::shown, event_type::hidden, event_type::close});
    }

    // Belongs to the derived fixture, so it is destroyed before win and its watch does not outlast
    // it.
    event_log log;
};

TEST_F(ModalTest, EndModalGivesItsCodeAndHidesTwice)
{
    struct case_ {
        const char* name;
        std::int32_t code;
        bool end;
        std::int32_t expected;
        strings events;
    };
    // end_modal accounts for the second hidden line: without it the loop ends when the script runs
    // out, the window hides once and the result is 0.
    const case_ cases[] = {
        {"ended with 7", 7, true, 7, {"window shown 0", "window hidden 0", "window hidden 0"}},
        {"ended with -1", -1, true, -1, {"window shown 0", "window hidden 0", "window hidden 0"}},
        {"closed otherwise", 0, false, 0, {"window shown 0", "window hidden 0"}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        native_window::platform& native = headless::platform_of(win);
        // The window is shared by the cases, so a flag set by one would carry over to the next.
        native.script_ran_out = false;
        bool modal_inside = false;
        // Sampled from inside the loop, because is_modal() is false again once show_modal returns.
        native.modal_script.push_back([&] { modal_inside = win.is_modal(); });
        if (c.end)
            native.modal_script.push_back([&] { win.end_modal(c.code); });
        log.take();

        EXPECT_EQ(win.show_modal(false), c.expected);
        EXPECT_TRUE(modal_inside);
        EXPECT_FALSE(win.is_modal());
        EXPECT_FALSE(win.is_shown());
        EXPECT_EQ(log.take(), c.events);
        EXPECT_EQ(native.script_ran_out, !c.end);
    }
}

TEST_F(ModalTest, TheModalCodeMayBeSetBeforeTheLoopEnds)
{
    headless::platform_of(win).modal_script.push_back([&] {
        win.set_modal_code(3);
        // Ends the native loop directly, without passing a code, so the 3 can only come from
        // set_modal_code.
        win.get_native_window().end_modal();
    });
    EXPECT_EQ(win.show_modal(true), 3);
    EXPECT_TRUE(win.is_maximized());
}

TEST_F(ModalTest, CheckCloseAsksForACloseHandler)
{
    EXPECT_TRUE(win.check_close());  // the log watches close
    window plain;
    plain.create("Plain", {0, 0, 10, 10}, 0);
    // plain has no close handler, hence false; it is not watched either, so the log holds only the
    // first window's close.
    EXPECT_FALSE(plain.check_close());
    EXPECT_EQ(log.take(), strings{"window close 0"});
}

TEST_F(ModalTest, ShowingFiresOnlyOnAChange)
{
    log.take();
    win.show(true);
    win.show(true);
    win.hide();
    win.hide();
    EXPECT_EQ(log.take(), (strings{"window shown 0", "window hidden 0"}));
}

TEST(WindowTree, PrintsNamesAndSizesIndentedByDepth)
{
    window win;
    win.create("Tree", {0, 0, 300, 200}, 0);
    widget ok;
    ok.set_name("ok");
    ok.create(win.get_root_widget(), {10, 10, 100, 30});
    ::testing::internal::CaptureStdout();
    // The root has the window's 300 by 200 and depth 0; each level below it adds two spaces.
    win.print_widget_tree(0, &win.get_root_widget());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "BaseWidget (300, 200)\n  ok (100, 30)\n");
}

TEST(WindowLifetime, WidgetsOutlivingTheirWindowForgetIt)
{
    // Declared outside the block so that the window is destroyed first, while the widget is still
    // its child and holds the mouse capture.
    widget outlives;
    {
        window win;
        win.create("Short", {0, 0, 100, 100}, 0);
        outlives.create(win.get_root_widget(), {0, 0, 10, 10});
        mouse::capture_widget(outlives);
    }
    EXPECT_EQ(outlives.get_window(), nullptr);
    EXPECT_EQ(outlives.get_parent(), nullptr);
    EXPECT_EQ(mouse::get_captured_widget(), nullptr);
    // Without a window both calls must simply return, and no timer is registered.
    outlives.update(true);
    outlives.add_timer(1, 10, false);
    EXPECT_FALSE(outlives.has_timer(1));
}

}  // namespace
}  // namespace qvsdk::ui
