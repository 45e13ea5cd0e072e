/*
 * Moves a window's keyboard focus by tab characters and by direct calls, and checks where it
 * lands. The fixture puts four tab stops under the root widget of a headless window; the tests
 * change which widgets are eligible and compare the focused widget's name. The focus starts on the
 * root, whose name reads "BaseWidget", so a first tab sets out from there. Where order or cause
 * matters, an event_log records what is heard.
 */
#include <string>
#include <vector>

#include "ui_test_support.h"

namespace qvsdk::ui {
namespace {

using testing::event_log;
using strings = std::vector<std::string>;

struct tab_widget : widget {
    explicit tab_widget(const char* label)
    {
        set_tab_stop(true);
        set_name(label);
    }
};

// Creation order (the tab order): root, a, b, c, d.
class FocusTest : public testing::window_test {
protected:
    void SetUp() override
    {
        window_test::SetUp();
        for (tab_widget* w : {&a, &b, &c, &d})
            w->create(win.get_root_widget(), {0, 0, 10, 10});
    }

    std::string focused() const
    {
        const widget* w = win.get_focused_widget();
        return w == nullptr ? "none" : w->get_name();
    }

    // Tab and shift-tab as typed characters.
    void tab(bool shift)
    {
        // The character event carries only the 9, so shift must be down as key state before it; it
        // is released afterwards so that nothing later sees it held.
        headless::set_key(keyboard::shift, shift);
        win.process_event(event_type::key_char, 9);
        headless::set_key(keyboard::shift, false);
    }

    tab_widget a{"a"};
    tab_widget b{"b"};
    tab_widget c{"c"};
    tab_widget d{"d"};
};

TEST_F(FocusTest, TabAndShiftTabWalkTheEligibleWidgetsAndWrap)
{
    c.enable(false);
    struct step {
        bool shift;
        const char* expected;
    };
    // With c disabled the ring is a, b, d: the third tab passes over c, the fourth wraps from d to
    // a, and the first shift-tab wraps back from a to d.
    const step steps[] = {{false, "a"}, {false, "b"}, {false, "d"}, {false, "a"}, {true, "d"},
                          {true, "b"},  {true, "a"},  {true, "d"}};
    for (const step& s : steps) {
        tab(s.shift);
        EXPECT_EQ(focused(), s.expected) << (s.shift ? "shift-tab" : "tab");
    }
}

TEST_F(FocusTest, HiddenAndNonTabStopWidgetsAndHiddenAncestorsAreSkipped)
{
    widget plain;
    plain.create(win.get_root_widget(), {0, 0, 10, 10});
    widget group;
    group.create(win.get_root_widget(), {0, 0, 50, 50});
    tab_widget inside("inside");
    inside.create(group, {0, 0, 10, 10});
    // inside is shown and a tab stop itself; only its hidden parent rules it out.
    group.show(false);
    b.show(false);

    strings order;
    for (int i = 0; i < 5; ++i) {
        tab(false);
        order.push_back(focused());
    }
    EXPECT_EQ(order, (strings{"a", "c", "d", "a", "c"}));
}

TEST_F(FocusTest, WithNoEligibleWidgetTheFocusStays)
{
    for (tab_widget* w : {&a, &b, &c, &d})
        w->enable(false);
    tab(false);
    EXPECT_EQ(focused(), "BaseWidget");
    tab(true);
    EXPECT_EQ(focused(), "BaseWidget");
}

TEST_F(FocusTest, AWidgetWithoutATabStopBelongsToTheTabStopBeforeIt)
{
    // A composite p with an inner part, then q: root, a, b, c, d, p, inner, q.
    tab_widget p("p");
    widget inner;
    tab_widget q("q");
    p.create(win.get_root_widget(), {0, 0, 10, 10});
    inner.create(p, {0, 0, 5, 5});
    q.create(win.get_root_widget(), {0, 0, 10, 10});

    // inner counts as part of p, so shift-tab searches back from p and reaches d; a search from
    // inner itself would stop at p.
    win.set_focus(&inner, focus_cause::mouse);
    tab(true);
    EXPECT_EQ(focused(), "d");  // the eligible widget before p, not p itself
    win.set_focus(&inner, focus_cause::mouse);
    tab(false);
    EXPECT_EQ(focused(), "q");
}

TEST_F(FocusTest, FocusChangesReportTheirCause)
{
    event_log log;
    for (tab_widget* w : {&a, &b})
        log.watch(*w, w->get_name(), {event_type::focus_gained, event_type::focus_lost});
    log.watch(win, "window", {event_type::key_char});

    tab(false);
    b.focus();
    b.focus();  // already focused: nothing
    win.set_focus(nullptr, focus_cause::program);
    // The value is the cause: 1 for the tab, 2 for focus() and for the program's set_focus. The
    // window hears the 9 only after a has gained the focus.
    EXPECT_EQ(log.take(), (strings{"a focus_gained 1", "window key_char 9", "a focus_lost 2", "b focus_gained 2",
                                   "b focus_lost 2"}));
    EXPECT_FALSE(b.has_focus());

    // A disabled widget may hold the focus but hears nothing of it.
    a.enable(false);
    a.focus();
    EXPECT_EQ(focused(), "a");
    EXPECT_TRUE(log.take().empty());
}

TEST_F(FocusTest, WithTabNavigationOffATabIsTypedText)
{
    // The character now reaches the focused widget, here the root, as ordinary input.
    win.set_tab_navigation(false);
    event_log log;
    log.watch(win.get_root_widget(), "root", {event_type::key_char});
    tab(false);
    EXPECT_EQ(focused(), "BaseWidget");
    EXPECT_EQ(log.take(), strings{"root key_char 9"});
}

}  // namespace
}  // namespace qvsdk::ui
