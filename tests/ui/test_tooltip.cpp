/*
 * Drives a window's tooltip popup with a simulated pointer and clock, and checks when it appears,
 * where it sits, what it draws and what it survives. The fixture places one widget in the window;
 * a test adds tooltip entries, moves the pointer with move_to() and then runs the ticker with
 * tick() or ticks_until(). The delay is counted in ticks, so a pointer move brings up no popup
 * until the clock is advanced. The popup is reached through the window, not through the widget
 * whose text it shows.
 */
#include <memory>
#include <string>
#include <vector>

#include "qvsdk/ui/tooltip.h"
#include "ui_test_support.h"

namespace qvsdk::ui {
namespace {

using strings = std::vector<std::string>;

// A window at (100, 100) with a widget at (20, 30, 100, 50).
class TooltipTest : public testing::window_test {
protected:
    void SetUp() override
    {
        window_test::SetUp();
        target.create(win.get_root_widget(), {20, 30, 100, 50});
    }

    // The move event carries the value 0 and no position, so the pointer has to be placed before
    // it is sent. Coordinates are relative to the client area: {50, 50} is (30, 20) in target.
    void move_to(_vec2<int> client)
    {
        headless::set_pointer(win, client);
        win.process_event(event_type::mouse_move, 0);
    }

    // One tick of the 100 ms tooltip ticker.
    void tick() { headless::advance_clock(100); }

    bool shown() const { return win.get_tooltip_window() != nullptr && win.get_tooltip_window()->is_shown(); }

    // Ticks until the popup's state becomes the wanted one; the count, or -1.
    int ticks_until(bool want_shown, int limit)
    {
        // Ticks before it looks, so a popup that is already in the wanted state and stays there
        // still gives 1. A limit of 0 gives -1.
        for (int n = 1; n <= limit; ++n) {
            tick();
            if (shown() == want_shown)
                return n;
        }
        return -1;
    }

    widget target;
};

TEST_F(TooltipTest, EmptyTooltipsAreNotAdded)
{
    target.add_tooltip("", "");
    EXPECT_EQ(win.get_tooltip_window(), nullptr);
    EXPECT_FALSE(headless::platform_of(win).tooltip_ticker.running);
}

TEST_F(TooltipTest, ShowsAfterEightTicksOfRestAndHidesOnTheSixtyFirst)
{
    target.add_tooltip("Abcd", "Hello world!");
    move_to({50, 50});
    tick();  // the ticker meets a new hovered widget
    tick();  // and a new area: this tick resets the delay
    EXPECT_FALSE(shown());
    EXPECT_EQ(ticks_until(true, 100), 8);
    // Both counts start at the tick that reset the delay: up on the 8th, gone on the 61st, so 53
    // ticks lie between.
    EXPECT_EQ(ticks_until(false, 100), 61 - 8);
}

TEST_F(TooltipTest, ThePopupFitsItsTextsNextToThePointerWithoutTakingFocus)
{
    win.show(true);
    target.add_tooltip("Abcd", "Hello world!");
    move_to({50, 50});
    ticks_until(true, 20);

    tooltip& popup = *win.get_tooltip_window();
    // Texts measure half the font size per character and 13 per line.
    const ivec4 r = popup.get_client_rect();
    // The corner is the window's origin plus the pointer plus (5, 20). The longer text has 12
    // characters and takes 66, with 8 added on either side; two lines of 13, the gap of 2 and 4
    // above and below make 36.
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}),
              (std::vector<int>{100 + 50 + 5, 100 + 50 + 20, 66 + 16, 13 + 2 + 13 + 8}));
    EXPECT_EQ(popup.get_gap(), 2);
    EXPECT_EQ(popup.get_root_widget().get_rect().width, 82);
    EXPECT_FALSE(headless::platform_of(popup).focused);
    EXPECT_TRUE(headless::platform_of(win).focused);
    EXPECT_EQ(headless::platform_of(popup).style, 0x42);
    EXPECT_EQ(popup.get_parent_window(), &win);

    headless::drawer_of(popup).log.clear();
    popup.process_draw(&popup.get_root_widget(), {0, 0, 82, 36});
    const strings expected = {
        "start_draw BaseWidget 0 0 82 36",
        "draw_rect 0 0 82 36",
        "draw_rect_border 0 0 82 36",
        "draw_rect_border 1 1 80 34",
        "draw_text 8 4 66 13 Abcd",
        "draw_text 8 19 66 13 Hello world!",
        "end_draw BaseWidget",
    };
    EXPECT_EQ(headless::drawer_of(popup).log, expected);
    EXPECT_EQ(headless::drawer_of(popup).weight, font_weight::normal);  // the body font was selected last
}

TEST_F(TooltipTest, ATitleAloneHasNoGap)
{
    target.add_tooltip("Abcd", "");
    move_to({50, 50});
    ticks_until(true, 20);
    EXPECT_EQ(win.get_tooltip_window()->get_gap(), 0);
    EXPECT_EQ(win.get_tooltip_window()->get_client_rect().height, 13 + 8);
}

TEST_F(TooltipTest, EachAreaHasItsOwnDelay)
{
    target.add_tooltip({0, 0, 40, 50}, "Left", "");
    target.add_tooltip({0, 0, 40, 50}, "Left again", "");  // the same area counts as one
    target.add_tooltip({60, 0, 40, 50}, "Right", "");
    move_to({30, 40});  // (10, 10) in the widget
    // One tick for the new widget, one for the new area, then the 8 of the delay.
    EXPECT_EQ(ticks_until(true, 20), 10);
    EXPECT_EQ(win.get_tooltip_window()->get_title(), "Left");

    move_to({90, 40});  // the right area: hidden at once, then the full delay again
    tick();
    EXPECT_FALSE(shown());
    // The pointer stayed in the same widget, so the tick above already found the new area and
    // reset the delay; 8 remain.
    EXPECT_EQ(ticks_until(true, 20), 8);
    EXPECT_EQ(win.get_tooltip_window()->get_title(), "Right");

    // This is (50, 10) in the widget, past the left area's end at 40 and short of the right one's
    // start at 60.
    move_to({70, 40});  // between the areas
    tick();
    EXPECT_FALSE(shown());
}

TEST_F(TooltipTest, LeavingTheWidgetHidesThePopup)
{
    target.add_tooltip("Abcd", "Text");
    move_to({50, 50});
    ticks_until(true, 20);
    move_to({250, 150});
    tick();
    EXPECT_FALSE(shown());
}

// The popup keeps nothing that points into a widget or entry that is gone.
TEST_F(TooltipTest, ThePopupOutlivesTheWidgetAndEntriesItShows)
{
    struct case_ {
        const char* name;
        bool destroy;
    };
    for (const case_& c : {case_{"entries removed", false}, case_{"widget destroyed", true}}) {
        SCOPED_TRACE(c.name);
        auto owner = std::make_unique<widget>();
        owner->create(win.get_root_widget(), {150, 30, 100, 50});
        owner->add_tooltip("Owner", "Owner's text");
        move_to({200, 50});
        ASSERT_NE(ticks_until(true, 20), -1);

        tooltip& popup = *win.get_tooltip_window();
        if (c.destroy)
            owner.reset();
        else
            owner->remove_tooltips();
        // No tick has passed since the removal, so the removal itself has to hide the popup. The
        // draw that follows must still run to its end without the owner's entries.
        EXPECT_FALSE(popup.is_shown());
        popup.process_draw(&popup.get_root_widget(), {0, 0, 500, 500});
        EXPECT_EQ(headless::drawer_of(popup).log.back(), "end_draw BaseWidget");
        tick();
        EXPECT_FALSE(shown());
        owner.reset();
        // Moves the pointer off and ticks once, so the next case starts with a newly hovered
        // widget.
        move_to({0, 0});
        tick();
    }
}

TEST_F(TooltipTest, AFreshTableMakesAFreshPopup)
{
    target.add_tooltip("One", "");
    const tooltip* first = win.get_tooltip_window();
    target.add_tooltip("Two", "");
    EXPECT_EQ(win.get_tooltip_window(), first);
    // The ticker starts with the first entry, not with each one. Once the table has been emptied,
    // the next entry starts it again.
    EXPECT_EQ(headless::platform_of(win).tooltip_ticker_starts, 1);

    target.remove_tooltips();
    target.add_tooltip("Three", "");
    EXPECT_EQ(headless::platform_of(win).tooltip_ticker_starts, 2);
    EXPECT_FALSE(win.get_tooltip_window()->is_shown());
}

}  // namespace
}  // namespace qvsdk::ui
