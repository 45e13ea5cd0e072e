// The Cocoa window for real: geometry, painting, modal loops, timers,
// tooltips, animations, and input injected with xdotool.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include <unistd.h>

#include "cocoa_test_support.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/ime.h"
#include "qvsdk/ui/keyboard.h"
#include "qvsdk/ui/mouse.h"
#include "qvsdk/ui/native_ime.h"
#include "qvsdk/ui/cocoa/cocoa_platform.h"
#include "qvsdk/ui/tooltip.h"
#include "qvsdk/ui/widgets/generic_button.h"
#include "qvsdk/ui/widgets/generic_panel.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/utils/macos/autorelease_pool.h"

namespace qvsdk::ui {
namespace {

using cocoa_test::background_command;
using cocoa_test::pump_until;

// A press and a release apart, as a hand makes them: GNUstep may deliver a
// release that shares its press's time stamp first.
std::string click_command(const _vec2<int>& screen, int delay_ms)
{
    return "sleep " + std::to_string(delay_ms / 1000.0) + "; xdotool mousemove " + std::to_string(screen.x) + " " +
           std::to_string(screen.y) + " sleep 0.1 mousedown 1 sleep 0.1 mouseup 1";
}

// The screen point of a widget's centre.
_vec2<int> centre_of(window& w, const widget& target)
{
    const ivec4 client = w.get_client_rect();
    const _vec2<int> corner = target.calc_absolute_pos();
    return {client.x + corner.x + target.get_rect().width / 2, client.y + corner.y + target.get_rect().height / 2};
}

class CocoaWindow : public ::testing::Test {
protected:
    void SetUp() override { QV_REQUIRE_DISPLAY(); }

    // Ends any modal loop of the window after a while, so that a lost click
    // fails the test instead of hanging it.
    void guard_modal(window& w, widget& holder)
    {
        holder.add_timer(99, 15000, true);
        event_manager::instance().add_event(&holder, this, event_type::timer, [&w](const event_info& e) {
            if (e.value == 99 && w.is_modal())
                w.end_modal(-1);
        });
    }

    autorelease_pool pool;
};

TEST_F(CocoaWindow, ClientAreaSitsBelowTheTitleBarAndFollowsSetRect)
{
    window w;
    int resizes = 0;
    event_manager::instance().add_event(&w, this, event_type::resized, [&](const event_info&) { ++resizes; });
    w.create("Geometry", {100, 120, 320, 200}, 0);
    w.show(true);
    ASSERT_TRUE(cocoa_test::shows_on_screen("Geometry", w.get_rect()));

    // The outer top-left corner is where it was asked for, the content below
    // the title bar has the size asked for; GNUstep's frame adds a border of
    // b on each side and below.
    const ivec4 client = w.get_client_rect();
    const ivec4 outer = w.get_rect();
    const int b = (outer.width - client.width) / 2;
    EXPECT_EQ(client.width, 320);
    EXPECT_EQ(client.height, 200);
    EXPECT_LE(b, 2);
    EXPECT_EQ(outer.x, 100);
    EXPECT_EQ(outer.y, 120);
    EXPECT_EQ(client.x, outer.x + b);
    EXPECT_GT(client.y - outer.y, 10);  // a title bar
    EXPECT_EQ(client.y + client.height + b, outer.y + outer.height);

    // The rectangle it has already changes nothing.
    const int before = resizes;
    w.set_rect({outer.x, outer.y, 320, 200});
    EXPECT_TRUE(cocoa_test::shows_on_screen("Geometry", outer));
    EXPECT_EQ(w.get_client_rect().y, client.y);
    EXPECT_EQ(w.get_client_rect().width, 320);
    EXPECT_EQ(resizes, before);

    w.set_rect({150, 160, 400, 250});
    EXPECT_TRUE(pump_until([&] { return resizes > before; }, 2000));
    EXPECT_TRUE(cocoa_test::shows_on_screen("Geometry", w.get_rect()));
    EXPECT_EQ(w.get_client_rect().width, 400);
    EXPECT_EQ(w.get_client_rect().height, 250);
    EXPECT_EQ(w.get_rect().x, 150);
    EXPECT_EQ(w.get_rect().y, 160);

    // Without a title bar the content starts at the outer top.
    window bare;
    bare.create("Bare", {300, 300, 120, 80}, 0x2);
    EXPECT_NEAR(bare.get_client_rect().y, bare.get_rect().y, 2);
    EXPECT_EQ(bare.get_client_rect().height, 80);
    w.hide();
    EXPECT_FALSE(w.is_shown());
}

TEST_F(CocoaWindow, AButtonClickedWithTheMouseEndsTheModalLoopWithItsCode)
{
    window w;
    w.create("Modal", {200, 200, 240, 120}, 0);
    generic_button button(false);
    button.create(w.get_root_widget(), {80, 40, 80, 30});
    button.set_text("OK");
    event_manager::instance().add_event(&button, this, event_type::clicked, [&](const event_info&) { w.end_modal(7); });
    guard_modal(w, w.get_root_widget());

    background_command click(click_command(centre_of(w, button), 1000));
    EXPECT_EQ(w.show_modal(false), 7);
    EXPECT_FALSE(w.is_modal());
    EXPECT_FALSE(w.is_shown());
    click.wait();
}

TEST_F(CocoaWindow, TimerTicksEndAModalLoopAndOneShotTimersAreForgotten)
{
    window w;
    w.create("Timers", {200, 200, 200, 100}, 0);
    widget& root = w.get_root_widget();
    int repeats = 0;
    event_manager::instance().add_event(&root, this, event_type::timer, [&](const event_info& e) {
        if (e.value == 1)
            ++repeats;
        if (e.value == 2)
            w.end_modal(3);
    });
    root.add_timer(1, 20, false);
    root.add_timer(1, 20, false);  // the same timer again: still one
    root.add_timer(2, 300, true);
    EXPECT_EQ(w.show_modal(false), 3);
    EXPECT_FALSE(root.has_timer(2));
    EXPECT_TRUE(root.has_timer(1));
    // About 15 ticks of 20 ms in 300 ms; twice as many if the timer were doubled.
    EXPECT_GE(repeats, 2);
    EXPECT_LE(repeats, 17);
    root.remove_timer(1);
    const int stopped = repeats;
    cocoa_test::pump(100);
    EXPECT_EQ(repeats, stopped);
}

TEST_F(CocoaWindow, TheCloseButtonOfAModalWindowEndsItsLoopWithCodeZero)
{
    window w;
    w.create("Closing", {200, 200, 200, 100}, 0);
    widget& root = w.get_root_widget();
    NSWindow* system_window = w.get_native_window().get_platform().nsWindow;
    event_manager::instance().add_event(&root, this, event_type::timer, [&](const event_info& e) {
        if (e.value == 5)
            [system_window performClose:nil];
    });
    root.add_timer(5, 200, true);
    guard_modal(w, root);
    EXPECT_EQ(w.show_modal(false), 0);
    EXPECT_FALSE(w.is_modal());
    EXPECT_FALSE(w.is_shown());
    EXPECT_FALSE([system_window isVisible]);
}

// Whether an X window of that title is viewable on the display.
bool on_screen(const std::string& title)
{
    return background_command("for id in $(xdotool search --name '^" + title +
                              "$'); do xwininfo -id $id | grep -q IsViewable && exit 0; done; exit 1")
               .wait() == 0;
}

TEST_F(CocoaWindow, EndingAModalLoopTakesTheWindowOffTheScreen)
{
    // Ended by the toolkit, or by the window's close button: the window is
    // on the screen while its loop runs and gone from it afterwards.
    const vec4 green{0.1f, 0.7f, 0.3f, 1.0f};
    const struct {
        const char* title;
        bool close_button;
    } cases[] = {{"Modal ended", false}, {"Modal closed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        window w;
        w.create(c.title, {200, 200, 200, 100}, 0);
        generic_panel panel;
        panel.create(w.get_root_widget(), {0, 0, 200, 100});
        panel.set_background(green);
        widget& root = w.get_root_widget();
        bool seen_during_loop = false;
        event_manager::instance().add_event(&root, this, event_type::timer, [&](const event_info& e) {
            if (e.value != 5)
                return;
            seen_during_loop = on_screen(c.title);
            if (c.close_button)
                [w.get_native_window().get_platform().nsWindow performClose:nil];
            else
                w.end_modal(4);
        });
        root.add_timer(5, 500, true);
        guard_modal(w, root);
        const ivec4 client = w.get_client_rect();
        EXPECT_EQ(w.show_modal(false), c.close_button ? 0 : 4);
        EXPECT_TRUE(seen_during_loop);
        // (A command's exit code survives GNUstep reaping our children.)
        EXPECT_EQ(background_command("exit 3").wait(), 3);
        // The display learns of it within a moment.
        EXPECT_TRUE(pump_until([&] { return !on_screen(c.title); }, 2000));
        // Where the window was, none of its panel shows.
        const cocoa_test::picture shot = cocoa_test::screenshot(client, "cocoa_modal_ended");
        ASSERT_EQ(shot.width, client.width);
        EXPECT_EQ(cocoa_test::pixels_unlike(shot, {0, 0, client.width, client.height}, green, 8),
                  client.width * client.height);
    }
}

// A window that handles close is asked first: its close button leaves it
// on the screen and in its loop until the handler ends the loop.
TEST_F(CocoaWindow, TheCloseButtonAsksAWindowWithACloseHandler)
{
    window w;
    w.create("Modal asked", {200, 200, 200, 100}, 0);
    widget& root = w.get_root_widget();
    NSWindow* system_window = w.get_native_window().get_platform().nsWindow;
    int asked = 0;
    event_manager::instance().add_event(&w, this, event_type::close, [&](const event_info&) {
        if (++asked == 2)
            w.end_modal(7);
    });
    bool stayed = false;
    event_manager::instance().add_event(&root, this, event_type::timer, [&](const event_info& e) {
        if (e.value != 5)
            return;
        [system_window performClose:nil];
        stayed = [system_window isVisible] && w.is_modal() && on_screen("Modal asked");
        [system_window performClose:nil];
    });
    root.add_timer(5, 200, true);
    guard_modal(w, root);
    EXPECT_EQ(w.show_modal(false), 7);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE([system_window isVisible]);
}

std::vector<int> as_list(const ivec4& r)
{
    return {r.x, r.y, r.width, r.height};
}

TEST_F(CocoaWindow, AMaximizedModalLoopFillsTheVisibleScreen)
{
    window w;
    w.create("Modal maximized", {200, 200, 200, 100}, 0);
    generic_panel panel;
    panel.create(w.get_root_widget(), {0, 0, 4000, 4000});
    const vec4 orange{0.8f, 0.5f, 0.2f, 1.0f};
    panel.set_background(orange);
    widget& root = w.get_root_widget();
    // The screen as the user sees it while the loop runs: once the window
    // shows and two pictures a moment apart are the same. The loop ends when
    // the picture is there.
    const std::string shot_path = cocoa_test::screenshot_path("cocoa_modal_maximized");
    std::remove(shot_path.c_str());
    const std::string shot = "'" + shot_path + "'";
    background_command grab(
        "xdotool search --sync --onlyvisible --name '^Modal maximized$' >/dev/null; "
        "import -window root " + shot + ".ppm; "
        "until sleep 0.3; import -window root " + shot + ".next.ppm; cmp -s " + shot + ".ppm " + shot + ".next.ppm; "
        "do mv " + shot + ".next.ppm " + shot + ".ppm; done; "
        "import -window root " + shot + ".part.png && mv " + shot + ".part.png " + shot + "; "
        "status=$?; rm -f " + shot + ".ppm " + shot + ".next.ppm; exit $status");
    NSRect frame = NSZeroRect;
    // The timer goes on after the loop has ended, while the grab's command
    // cleans up: only the loop's own turns end it.
    event_manager::instance().add_event(&root, this, event_type::timer, [&](const event_info& e) {
        if (e.value == 6 && w.is_modal() && access(shot_path.c_str(), F_OK) == 0) {
            frame = [w.get_native_window().get_platform().nsWindow frame];
            w.end_modal(1);
        }
    });
    root.add_timer(6, 100, false);
    guard_modal(w, root);
    // Placed before the loop: restoring afterwards gives this place back.
    w.set_rect({240, 220, 260, 140});
    const ivec4 placed = w.get_rect();
    EXPECT_EQ(w.show_modal(true), 1);
    EXPECT_EQ(grab.wait(), 0);
    const NSRect visible = [[NSScreen mainScreen] visibleFrame];
    EXPECT_TRUE(NSEqualRects(frame, visible)) << NSStringFromRect(frame).UTF8String;
    w.restore();
    EXPECT_EQ(as_list(w.get_rect()), as_list(placed));
    const cocoa_test::picture screen = cocoa_test::picture_file(shot_path);
    ASSERT_EQ(screen.width, static_cast<int>(visible.size.width));
    ASSERT_EQ(screen.height, static_cast<int>(visible.size.height));
    // The content reaches the screen's sides and bottom; the title bar
    // takes its top.
    const int title = static_cast<int>(visible.size.height) - w.get_client_rect().height;
    EXPECT_EQ(cocoa_test::pixels_unlike(screen, {4, title + 4, screen.width - 8, screen.height - title - 8}, orange, 8),
              0);
}

TEST_F(CocoaWindow, DraggingTheResizeBarStopsAtTheMinimumAndMaximumSizes)
{
    // The sizes are the outer frame's, as AppKit takes them. The user drags
    // the bottom right corner of GNUstep's resize bar far out and far in; the
    // window's content, filled by a panel, ends at the limits.
    window w;
    w.create("Sizes", {100, 100, 300, 200}, 0x8);
    generic_panel panel;
    panel.create(w.get_root_widget(), {0, 0, 4000, 4000});
    const vec4 blue{0.2f, 0.4f, 0.8f, 1.0f};
    panel.set_background(blue);
    w.set_min_size({220, 160});
    w.set_max_size({420, 330});
    EXPECT_EQ(w.get_native_window().get_platform().get_min_size(true).x, 220);
    EXPECT_EQ(w.get_native_window().get_platform().get_max_size(false).y, 330);
    w.show(true);
    ASSERT_TRUE(cocoa_test::shows_on_screen("Sizes", w.get_rect()));
    const struct {
        const char* name;
        int dx, dy;
        int width, height;
    } drags[] = {{"out", 400, 400, 420, 330}, {"in", -400, -400, 220, 160}};
    for (const auto& d : drags) {
        SCOPED_TRACE(d.name);
        const ivec4 outer = w.get_rect();
        const _vec2<int> corner{outer.x + outer.width - 2, outer.y + outer.height - 2};
        background_command drag("xdotool mousemove " + std::to_string(corner.x) + " " + std::to_string(corner.y) +
                                " sleep 0.2 mousedown 1 sleep 0.2 mousemove_relative -- " + std::to_string(d.dx / 2) +
                                " " + std::to_string(d.dy / 2) + " sleep 0.2 mousemove_relative -- " +
                                std::to_string(d.dx / 2) + " " + std::to_string(d.dy / 2) + " sleep 0.2 mouseup 1");
        drag.wait();
        EXPECT_TRUE(pump_until([&] { return w.get_rect().width == d.width && w.get_rect().height == d.height; },
                               3000))
            << w.get_rect().width << " by " << w.get_rect().height;
        // On the screen: the panel's blue as wide and as high as the
        // content, and nothing of it beyond the window's frame.
        const ivec4 frame = w.get_rect();
        const ivec4 client = w.get_client_rect();
        const cocoa_test::picture shot = cocoa_test::screenshot({frame.x, frame.y, frame.width + 40, frame.height + 40},
                                                                std::string("cocoa_window_size_") + d.name);
        ASSERT_EQ(shot.width, frame.width + 40);
        const int column = frame.width / 2;
        const int blue_rows = shot.height - cocoa_test::pixels_unlike(shot, {column, 0, 1, shot.height}, blue, 8);
        int row = 0;
        while (row < shot.height && cocoa_test::pixels_unlike(shot, {column, row, 1, 1}, blue, 8) == 1)
            ++row;
        const int blue_columns = shot.width - cocoa_test::pixels_unlike(shot, {0, row + 4, shot.width, 1}, blue, 8);
        EXPECT_EQ(blue_rows, client.height);
        EXPECT_EQ(blue_columns, client.width);
        EXPECT_EQ(cocoa_test::pixels_unlike(shot, {frame.width, 0, 40, shot.height}, blue, 8), 40 * shot.height);
        EXPECT_EQ(cocoa_test::pixels_unlike(shot, {0, frame.height, shot.width, 40}, blue, 8), 40 * shot.width);
    }
}

TEST_F(CocoaWindow, AnimationTicksMoveAWidgetToItsTargetAndStopWhenNoAnimationIsLeft)
{
    window w;
    w.create("Animation", {200, 200, 300, 200}, 0);
    w.show(true);
    generic_panel panel;
    panel.create(w.get_root_widget(), {0, 0, 40, 40});
    panel.set_rect_target({200, 120, 40, 40});
    panel.add_animation();
    native_window::platform& p = w.get_native_window().get_platform();
    NSTimer* ticker = [p.animation_timer retain];
    ASSERT_NE(ticker, nil);
    EXPECT_TRUE([ticker isValid]);
    EXPECT_TRUE(pump_until([&] { return panel.get_rect().x == 200 && panel.get_rect().y == 120; }, 3000));
    // The run loop lets go of the ticker once the last animation is done.
    EXPECT_TRUE(pump_until([&] { return ![ticker isValid]; }, 1000));
    EXPECT_EQ(p.animation_timer, nil);
    [ticker release];
    // A new animation starts a new ticker.
    panel.set_rect_target({0, 0, 40, 40});
    panel.add_animation();
    EXPECT_NE(p.animation_timer, nil);
    EXPECT_TRUE(pump_until([&] { return panel.get_rect().x == 0 && p.animation_timer == nil; }, 3000));
}

TEST_F(CocoaWindow, MaximizingFillsTheVisibleScreenAndRestoringGivesTheFrameBack)
{
    window w;
    w.create("Maximize", {120, 140, 300, 200}, 0x8);
    w.show(true);
    const ivec4 before = w.get_rect();
    EXPECT_FALSE(w.is_maximized());
    w.restore();  // not maximized: nothing
    EXPECT_EQ(w.get_rect().x, before.x);
    w.maximize();
    EXPECT_TRUE(w.is_maximized());
    EXPECT_GT(w.get_rect().width, 1000);
    // The rectangles from before stay the unmaximized ones.
    EXPECT_EQ(w.get_unmaximized_rect().width, before.width);
    w.restore();
    EXPECT_FALSE(w.is_maximized());
    EXPECT_EQ(w.get_rect().x, before.x);
    EXPECT_EQ(w.get_rect().y, before.y);
    EXPECT_EQ(w.get_rect().width, before.width);
    EXPECT_EQ(w.get_rect().height, before.height);
}

// Where a colour covers the picture: the bounding box of the pixels within
// a small tolerance of it, (0, 0, 0, 0) when none is.
ivec4 area_of(const cocoa_test::picture& p, const vec4& colour)
{
    int left = p.width, top = p.height, right = -1, bottom = -1;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (cocoa_test::pixels_unlike(p, {x, y, 1, 1}, colour, 8) != 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? ivec4{0, 0, 0, 0} : ivec4{left, top, right - left + 1, bottom - top + 1};
}

TEST_F(CocoaWindow, SetRectPutsTheWindowsPixelsWhereAskedWhenGrowingShrinkingAndAfterMaximizing)
{
    // The window's content is one colour; on the screen it must cover the
    // asked content size, below the title bar of a frame whose outer
    // top-left corner is the asked position.
    const vec4 teal{0.1f, 0.6f, 0.6f, 1.0f};
    const auto screen_of = [](const std::string& name) {
        const NSRect s = [[NSScreen mainScreen] frame];
        return cocoa_test::screenshot({0, 0, static_cast<int>(s.size.width), static_cast<int>(s.size.height)}, name);
    };
    const struct {
        const char* name;
        ivec4 start;
        bool maximized;
        ivec4 asked;
    } cases[] = {
        {"shrinking", {100, 100, 800, 800}, false, {100, 100, 300, 200}},
        {"shrinking_and_moving", {300, 100, 600, 600}, false, {200, 120, 400, 300}},
        {"growing", {100, 120, 300, 200}, false, {150, 160, 700, 560}},
        {"moving_up_and_growing", {400, 500, 200, 150}, false, {50, 30, 500, 400}},
        {"after_maximize", {120, 140, 300, 200}, true, {200, 150, 420, 260}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window w;
        w.create("Placed", c.start, 0x8);
        generic_panel panel;
        panel.create(w.get_root_widget(), {0, 0, 4000, 4000});
        panel.set_background(teal);
        w.show(true);
        // The borders of this frame style, from the window at rest.
        const ivec4 outer = w.get_rect();
        const ivec4 client = w.get_client_rect();
        const int side = client.x - outer.x;
        const int title = client.y - outer.y;
        EXPECT_EQ(outer.x, c.start.x);
        EXPECT_EQ(outer.y, c.start.y);
        if (c.maximized) {
            w.maximize();
            ASSERT_TRUE(w.is_maximized());
        }
        w.set_rect(c.asked);
        const std::vector<int> expected{c.asked.x + side, c.asked.y + title, c.asked.width, c.asked.height};
        std::vector<int> seen;
        const std::string shot = std::string("cocoa_set_rect_") + c.name;
        pump_until([&] { return (seen = as_list(area_of(screen_of(shot), teal))) == expected; }, 3000);
        EXPECT_EQ(seen, expected) << "the content on the screen (x, y, width, height)";
        EXPECT_EQ(as_list(w.get_client_rect()), expected);
        EXPECT_FALSE(w.is_maximized());
        // Not maximized any more: restoring leaves it where it was put.
        w.restore();
        EXPECT_EQ(as_list(area_of(screen_of(shot + "_restored"), teal)), expected);
        w.hide();
    }
}

TEST_F(CocoaWindow, HoveringAWidgetShowsItsTooltipAfterTheTickerCountsTheTime)
{
    window w;
    w.create("Tooltips", {300, 300, 300, 200}, 0);
    w.show(true);
    generic_panel panel;
    panel.create(w.get_root_widget(), {50, 50, 100, 60});
    panel.add_tooltip("Tip", "A tooltip text");
    ASSERT_TRUE(cocoa_test::shows_on_screen("Tooltips", w.get_rect()));
    const _vec2<int> over = centre_of(w, panel);
    background_command move("xdotool mousemove " + std::to_string(over.x) + " " + std::to_string(over.y) +
                            " mousemove_relative 1 1");
    move.wait();
    ASSERT_NE(w.get_tooltip_window(), nullptr);
    EXPECT_TRUE(pump_until([&] { return w.get_tooltip_window()->is_shown(); }, 4000));
}

TEST_F(CocoaWindow, TypedKeysReachTheFocusedWidgetAsKeysAndCharacters)
{
    window w;
    w.create("Typing", {250, 250, 240, 120}, 0);
    generic_panel field;
    field.create(w.get_root_widget(), {10, 10, 200, 30});
    std::u16string typed;
    std::vector<std::uint64_t> downs;
    event_manager::instance().add_event(&field, this, event_type::key_char,
                                        [&](const event_info& e) { typed += static_cast<char16_t>(e.value); });
    event_manager::instance().add_event(&field, this, event_type::key_down,
                                        [&](const event_info& e) { downs.push_back(e.value); });
    w.show(true);
    field.focus();
    ASSERT_TRUE(pump_until([&] { return w.has_focus(); }, 2000));

    // The keyboard follows the pointer: no window manager gives the focus.
    const _vec2<int> inside = centre_of(w, field);
    background_command type("xdotool mousemove " + std::to_string(inside.x) + " " + std::to_string(inside.y) +
                            " type --delay 50 'Hi!'");
    type.wait();
    EXPECT_TRUE(pump_until([&] { return typed.size() >= 3; }, 3000));
    EXPECT_EQ(typed, u"Hi!");
    // Key downs carry the upper-cased character.
    ASSERT_GE(downs.size(), 2u);
    EXPECT_NE(std::find(downs.begin(), downs.end(), std::uint64_t{'H'}), downs.end());
    EXPECT_NE(std::find(downs.begin(), downs.end(), std::uint64_t{'I'}), downs.end());
}

// What a widget heard: (event, value) in order.
struct heard_events {
    std::vector<std::pair<event_type, std::uint64_t>> events;

    void listen(widget& target, void* owner, std::initializer_list<event_type> types)
    {
        for (const event_type type : types)
            event_manager::instance().add_event(&target, owner, type, [=](const event_info& e) {
                events.emplace_back(type, e.value);
            });
    }
    bool has(event_type type, std::uint64_t value) const
    {
        return std::find(events.begin(), events.end(), std::make_pair(type, value)) != events.end();
    }
};

std::uint64_t both_halves(std::uint32_t key)
{
    return key | static_cast<std::uint64_t>(key) << 32;
}

TEST_F(CocoaWindow, ModifierKeysReportTheirMacKeyCodesAndAreHeldWhileDown)
{
    window w;
    w.create("Modifiers", {250, 250, 240, 120}, 0);
    heard_events heard;
    heard.listen(w.get_root_widget(), this, {event_type::key_down, event_type::key_down_raw, event_type::key_up});
    w.show(true);
    ASSERT_TRUE(pump_until([&] { return w.has_focus(); }, 2000));
    const _vec2<int> inside = centre_of(w, w.get_root_widget());
    background_command move("xdotool mousemove " + std::to_string(inside.x) + " " + std::to_string(inside.y));
    move.wait();

    background_command press("xdotool keydown shift");
    press.wait();
    ASSERT_TRUE(pump_until([&] { return heard.events.size() >= 2; }, 2000));
    EXPECT_TRUE(keyboard::is_key_down(keyboard::shift));
    EXPECT_TRUE(keyboard::is_key_down(keyboard::left_shift));
    EXPECT_FALSE(keyboard::is_key_down(keyboard::right_shift));
    EXPECT_TRUE(keyboard::was_key_pressed(keyboard::shift));
    EXPECT_FALSE(keyboard::was_key_pressed(keyboard::shift));  // once per press

    background_command release("xdotool keyup shift");
    release.wait();
    ASSERT_TRUE(pump_until([&] { return heard.events.size() >= 3; }, 2000));
    EXPECT_FALSE(keyboard::is_key_down(keyboard::shift));
    // Shift is macOS key 56 whatever the X server calls it.
    const std::vector<std::pair<event_type, std::uint64_t>> expected{
        {event_type::key_down, 56}, {event_type::key_down_raw, both_halves(56)}, {event_type::key_up, 56}};
    EXPECT_EQ(heard.events, expected);

    // Control is 59, the code keyboard::control reads.
    heard.events.clear();
    background_command control("xdotool keydown ctrl sleep 0.1 keyup ctrl");
    control.wait();
    ASSERT_TRUE(pump_until([&] { return heard.events.size() >= 3; }, 2000));
    const std::vector<std::pair<event_type, std::uint64_t>> control_events{
        {event_type::key_down, 59}, {event_type::key_down_raw, both_halves(59)}, {event_type::key_up, 59}};
    EXPECT_EQ(heard.events, control_events);
}

TEST_F(CocoaWindow, ThePointerIsReadRelativeToTheScreenAndToEachWidget)
{
    window w;
    w.create("Pointer", {250, 250, 240, 120}, 0);
    generic_panel outer;
    outer.create(w.get_root_widget(), {10, 20, 200, 90});
    generic_panel inner;
    inner.create(outer, {30, 15, 100, 50});
    w.show(true);
    ASSERT_TRUE(pump_until([&] { return w.has_focus(); }, 2000));
    const ivec4 client = w.get_client_rect();
    const _vec2<int> screen{client.x + 10 + 30 + 7, client.y + 20 + 15 + 9};
    background_command move("xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y));
    move.wait();
    ASSERT_TRUE(pump_until(
        [&] {
            const _vec2<int> p = mouse::get_position(nullptr);
            return p.x == screen.x && p.y == screen.y;
        },
        2000))
        << mouse::get_position(nullptr).x << " " << mouse::get_position(nullptr).y;
    const _vec2<int> in_root = mouse::get_position(&w.get_root_widget());
    EXPECT_EQ((std::vector<int>{in_root.x, in_root.y}), (std::vector<int>{47, 44}));
    const _vec2<int> in_outer = mouse::get_position(&outer);
    EXPECT_EQ((std::vector<int>{in_outer.x, in_outer.y}), (std::vector<int>{37, 24}));
    const _vec2<int> in_inner = mouse::get_position(&inner);
    EXPECT_EQ((std::vector<int>{in_inner.x, in_inner.y}), (std::vector<int>{7, 9}));
}

TEST_F(CocoaWindow, MouseButtonsAndTheWheelCarryTheirValues)
{
    window w;
    w.create("Buttons", {250, 250, 240, 120}, 0);
    heard_events heard;
    heard.listen(w.get_root_widget(), this,
                 {event_type::mouse_down, event_type::mouse_up, event_type::mouse_wheel, event_type::mouse_double_click});
    w.show(true);
    ASSERT_TRUE(cocoa_test::shows_on_screen("Buttons", w.get_rect()));
    const _vec2<int> at = centre_of(w, w.get_root_widget());
    background_command clicks("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
                              " sleep 0.1 mousedown 3 sleep 0.1 mouseup 3 sleep 0.1 mousedown 2 sleep 0.1 mouseup 2"
                              " sleep 0.1 click 4 sleep 0.1 click 5");
    clicks.wait();
    ASSERT_TRUE(pump_until([&] { return heard.events.size() >= 6; }, 2000));
    EXPECT_TRUE(heard.has(event_type::mouse_down, 2));  // right
    EXPECT_TRUE(heard.has(event_type::mouse_up, 2));
    EXPECT_TRUE(heard.has(event_type::mouse_down, 1));  // middle
    EXPECT_TRUE(heard.has(event_type::mouse_up, 1));
    // One step of the wheel up, then one down: the delta times 40, as a
    // double, positive away from the user.
    std::vector<double> wheel;
    for (const auto& [type, value] : heard.events) {
        if (type != event_type::mouse_wheel)
            continue;
        double delta = 0;
        std::memcpy(&delta, &value, sizeof delta);
        wheel.push_back(delta);
    }
    EXPECT_EQ(wheel, (std::vector<double>{40.0, -40.0}));
    EXPECT_FALSE(heard.has(event_type::mouse_double_click, 0));
}

// The left button's presses, releases and double clicks a widget heard.
std::vector<event_type> clicks_of(const heard_events& heard)
{
    std::vector<event_type> types;
    for (const auto& [type, value] : heard.events)
        if (value == 0 && (type == event_type::mouse_down || type == event_type::mouse_up ||
                           type == event_type::mouse_double_click))
            types.push_back(type);
    return types;
}

TEST_F(CocoaWindow, ASecondQuickClickIsADoubleClickAndAThirdIsAPressAgain)
{
    window w;
    w.create("Clicks", {250, 250, 240, 120}, 0);
    heard_events heard;
    heard.listen(w.get_root_widget(), this,
                 {event_type::mouse_down, event_type::mouse_up, event_type::mouse_double_click});
    w.show(true);
    ASSERT_TRUE(cocoa_test::shows_on_screen("Clicks", w.get_rect()));
    const _vec2<int> at = centre_of(w, w.get_root_widget());
    constexpr event_type down = event_type::mouse_down;
    constexpr event_type up = event_type::mouse_up;
    constexpr event_type twice = event_type::mouse_double_click;
    const struct {
        const char* name;
        int clicks;
        std::vector<event_type> heard;
    } cases[] = {
        {"one click", 1, {down, up}},
        // The release that ends a double click is the window's own.
        {"two clicks", 2, {down, up, twice}},
        {"three clicks", 3, {down, up, twice, down, up}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.events.clear();
        // A right click after the left ones: once its release has come, so
        // has all that the left clicks made.
        // The clicks go once the pointer is there; 80 ms between them is a
        // double click's own pace.
        background_command input("xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) +
                                 " click --repeat " + std::to_string(c.clicks) + " --delay 80 1 click 3");
        input.wait();
        EXPECT_TRUE(pump_until([&] { return heard.has(event_type::mouse_up, 2); }, 2000))
            << "the right click after the left ones did not arrive";
        EXPECT_EQ(clicks_of(heard), c.heard);
        // Apart from the next case's clicks by more than the double-click time.
        cocoa_test::pump(600);
    }
}

TEST_F(CocoaWindow, MarkedTextComposesAndACommitEndsTheCompositionWithoutCharacters)
{
    window w;
    w.create("Composition", {250, 250, 240, 120}, 0);
    heard_events heard;
    heard.listen(w.get_root_widget(), this, {event_type::ime_composition, event_type::key_char});
    NativeView* view = w.get_native_window().get_platform().view;
    ime& input = *w.get_ime();
    input.enable({10, 20, 2, 16});

    [view setMarkedText:@"k" selectedRange:NSMakeRange(0, 1)];
    EXPECT_TRUE(input.is_composing());
    EXPECT_EQ(input.get_string(), L"k");
    EXPECT_EQ(input.get_cursor_position(), 1);
    [view setMarkedText:@"ka" selectedRange:NSMakeRange(0, 2)];
    EXPECT_TRUE([view hasMarkedText]);
    EXPECT_EQ([view markedRange].length, 2u);
    [view insertText:@"\u304B"];
    EXPECT_FALSE(input.is_composing());
    EXPECT_TRUE(input.get_string().empty());
    const std::vector<std::pair<event_type, std::uint64_t>> expected{{event_type::ime_composition, 0},
                                                                     {event_type::ime_composition, 1},
                                                                     {event_type::ime_composition, 1},
                                                                     {event_type::ime_composition, 2}};
    EXPECT_EQ(heard.events, expected);

    // Withdrawn marked text ends a composition too; plain text is typed.
    heard.events.clear();
    [view setMarkedText:@"x" selectedRange:NSMakeRange(0, 1)];
    [view setMarkedText:@"" selectedRange:NSMakeRange(0, 0)];
    [view insertText:@"ab"];
    const std::vector<std::pair<event_type, std::uint64_t>> then{{event_type::ime_composition, 0},
                                                                 {event_type::ime_composition, 1},
                                                                 {event_type::ime_composition, 2},
                                                                 {event_type::key_char, 'a'},
                                                                 {event_type::key_char, 'b'}};
    EXPECT_EQ(heard.events, then);

    // The candidate window goes below the caret, in AppKit's screen units.
    const ivec4 client = w.get_client_rect();
    const NSRect candidate = [view firstRectForCharacterRange:NSMakeRange(0, 0)];
    EXPECT_EQ(candidate.origin.x, client.x + 10);
    EXPECT_EQ(candidate.origin.y, cocoa::first_screen_height() - (client.y + 20 + 16));
}

}  // namespace
}  // namespace qvsdk::ui

namespace qvsdk::ui {
namespace {

// Hosts call into a window outside their run loop too, with no autorelease
// pool of theirs: each entry point keeps its own, so GNUstep has nothing to
// complain about on the standard error.
TEST(CocoaWindowOutsideTheRunLoop, EachEntryPointHoldsItsOwnAutoreleasePool)
{
    QV_REQUIRE_DISPLAY();
    window w;
    w.create("Without a pool", {200, 200, 200, 100}, 0x8);
    const struct {
        const char* name;
        std::function<void()> call;
    } entry_points[] = {
        {"center_window", [&] { w.center_window(); }},
        {"show", [&] { w.show(true); }},
        {"set_rect", [&] { w.set_rect({220, 230, 240, 120}); }},
        {"set_min_size", [&] { w.set_min_size({100, 80}); }},
        {"set_max_size", [&] { w.set_max_size({900, 700}); }},
        {"maximize", [&] { w.maximize(); }},
        {"restore", [&] { w.restore(); }},
        {"force_in_screen", [&] { w.force_in_screen(); }},
        {"update_rect", [&] { w.update_rect({0, 0, 20, 20}); }},
        {"set_to_front", [&] { w.set_to_front(); }},
        {"set_opacity", [&] { w.set_opacity(0.9f); }},
        {"geometry", [&] { (void)w.get_rect(), (void)w.get_client_rect(), (void)w.is_maximized(); }},
        {"focus", [&] { (void)w.has_focus(); }},
        {"hide", [&] { w.hide(); }},
        {"show_no_focus", [&] { w.show_no_focus(); }},
    };
    for (const auto& entry : entry_points) {
        EXPECT_EQ(cocoa_test::pool_complaints_of(entry.call), "") << entry.name;
    }
    autorelease_pool pool;
    w.hide();
}

}  // namespace
}  // namespace qvsdk::ui
