// Toolkit windows through the Win32 layer under Wine: they open, paint,
// resize, come back to their place after maximizing and close; modal loops
// end with the toolkit's code and give the owner back; timers reach widgets,
// tooltips and animations; input from the X side reaches the handlers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/ime.h"
#include "qvsdk/ui/widgets/generic_button.h"
#include "qvsdk/ui/widgets/generic_panel.h"
#include "qvsdk/ui/tooltip.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/ui/windows/windows_platform.h"
#include "win32_test_support.h"

#include <imm.h>

namespace {

using namespace qvsdk::ui;
using qvsdk::ivec4;
using win32_test::PumpUntil;

HWND HandleOf(window& w)
{
    return w.get_native_window().get_platform().handle();
}

class Win32WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!win32_test::HasDisplay())
            GTEST_SKIP() << "no X display for Wine windows";
    }

    std::uint32_t On(event_object& object, event_type type, event_manager::handler call)
    {
        return event_manager::instance().add_event(&object, &handlers, type, std::move(call));
    }

    ~Win32WindowTest() override { event_manager::instance().remove_events(&handlers); }

    // A window made at `rect` with `panel` of one colour over `area` of it.
    static void Make(window& w, generic_panel& panel, const char* title, const ivec4& rect, const ivec4& area,
                     const qvsdk::vec4& colour)
    {
        w.create(title, rect, 0);
        panel.create(w.get_root_widget(), area);
        panel.set_background(colour);
    }

    // Owns the test's handlers.
    event_object handlers;
};

TEST_F(Win32WindowTest, AWindowOpensPaintsItsWidgetsResizesRestoresToItsPlaceAndCloses)
{
    window w;
    generic_panel panel;
    Make(w, panel, "Paint", {120, 110, 300, 200}, {20, 30, 100, 60}, {0.2f, 0.4f, 0.6f, 1.0f});
    int draws = 0;
    On(panel, event_type::draw, [&](const event_info&) { ++draws; });

    w.show(true);
    ASSERT_TRUE(PumpUntil([&] { return draws > 0; }));
    // The client area is the toolkit's size at 96 dots per inch.
    RECT client{};
    GetClientRect(HandleOf(w), &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
    EXPECT_EQ(w.get_client_rect().width, 300);
    EXPECT_EQ(w.get_client_rect().height, 200);

    const std::uint32_t blue = win32_test::Rgb(0.2f, 0.4f, 0.6f);
    const win32_test::Image shot = win32_test::CaptureWhen(
        HandleOf(w), [&](const win32_test::Image& i) { return win32_test::Near(i.At(70, 60), blue); });
    win32_test::Keep(shot, "window_paint");
    ASSERT_EQ(shot.width, 300);
    EXPECT_TRUE(win32_test::Near(shot.At(70, 60), blue)) << std::hex << shot.At(70, 60);
    // The panel's edges are where it was placed; outside it nothing draws.
    EXPECT_TRUE(win32_test::Near(shot.At(20, 30), blue));
    EXPECT_TRUE(win32_test::Near(shot.At(119, 89), blue));
    EXPECT_FALSE(win32_test::Near(shot.At(19, 30), blue));
    EXPECT_FALSE(win32_test::Near(shot.At(120, 89), blue));
    EXPECT_EQ(win32_test::PixelsUnlike(shot, 150, 0, 300, 200, 0x000000), 0);

    std::vector<std::uint64_t> sizes;
    On(w, event_type::resized, [&](const event_info&) {
        const ivec4& r = w.get_root_widget().get_rect();
        sizes.push_back(qvsdk::ui::pack_event_pair(r.width, r.height));
    });
    w.set_rect({120, 110, 420, 260});
    ASSERT_TRUE(PumpUntil([&] { return !sizes.empty(); }));
    EXPECT_EQ(sizes.back(), qvsdk::ui::pack_event_pair(420, 260));
    GetClientRect(HandleOf(w), &client);
    EXPECT_EQ(client.right, 420);

    // Placed by set_rect, maximized and restored: the window's pixels come
    // back to the place set_rect gave, not to where it was created.
    w.set_rect({200, 150, 360, 220});
    ASSERT_TRUE(PumpUntil([&] {
        GetClientRect(HandleOf(w), &client);
        return client.right == 360 && client.bottom == 220;
    }));
    // The client area at the screen point origin and a margin around it: the
    // panel's pixels and none beyond its edges, black on the right.
    const auto expect_client_at = [&](POINT origin, int width, int height, const char* name) {
        const int margin = 6;
        const auto at = [&](const win32_test::Image& i, int x, int y) { return i.At(margin + x, margin + y); };
        win32_test::Image shot;
        PumpUntil([&] {
            shot = win32_test::CaptureScreen(origin.x - margin, origin.y - margin, width + 2 * margin,
                                             height + 2 * margin);
            return win32_test::Near(at(shot, 20, 30), blue) && win32_test::Near(at(shot, 119, 89), blue);
        });
        win32_test::Keep(shot, name);
        EXPECT_TRUE(win32_test::Near(at(shot, 20, 30), blue)) << name << ' ' << std::hex << at(shot, 20, 30);
        EXPECT_TRUE(win32_test::Near(at(shot, 119, 89), blue)) << name << ' ' << std::hex << at(shot, 119, 89);
        EXPECT_FALSE(win32_test::Near(at(shot, 19, 30), blue)) << name;
        EXPECT_FALSE(win32_test::Near(at(shot, 20, 29), blue)) << name;
        EXPECT_FALSE(win32_test::Near(at(shot, 120, 89), blue)) << name;
        EXPECT_FALSE(win32_test::Near(at(shot, 119, 90), blue)) << name;
        EXPECT_EQ(win32_test::PixelsUnlike(shot, margin + 150, margin, margin + width, margin + height, 0x000000), 0)
            << name;
        GetClientRect(HandleOf(w), &client);
        EXPECT_EQ(client.right, width) << name;
        EXPECT_EQ(client.bottom, height) << name;
    };
    // The point set_rect is given is the outer corner; the client area lies
    // inside the frame.
    const POINT inset = win32_test::ClientInset();
    const POINT placed{200 + inset.x, 150 + inset.y};
    expect_client_at(placed, 360, 220, "window_set_rect");
    w.maximize();
    ASSERT_TRUE(PumpUntil([&] { return w.is_maximized(); }));
    w.restore();
    ASSERT_TRUE(PumpUntil([&] { return !w.is_maximized(); }));
    expect_client_at(placed, 360, 220, "window_restored");

    // set_rect on a maximized window makes it a normal window at that rect,
    // which a later restore leaves where it is.
    w.maximize();
    ASSERT_TRUE(PumpUntil([&] { return w.is_maximized(); }));
    w.set_rect({240, 170, 340, 210});
    const POINT moved{240 + inset.x, 170 + inset.y};
    EXPECT_TRUE(PumpUntil([&] {
        GetClientRect(HandleOf(w), &client);
        return client.right == 340 && client.bottom == 210;
    }));
    EXPECT_FALSE(w.is_maximized());
    expect_client_at(moved, 340, 210, "window_set_rect_maximized");
    w.restore();
    EXPECT_FALSE(w.is_maximized());
    expect_client_at(moved, 340, 210, "window_set_rect_maximized_restored");

    // The close box ends the modal loop and hides the window when nothing
    // handles close.
    PostMessageW(HandleOf(w), WM_CLOSE, 0, 0);
    EXPECT_EQ(w.show_modal(false), 0);
    EXPECT_FALSE(IsWindowVisible(HandleOf(w)));
    EXPECT_TRUE(IsWindow(HandleOf(w)));
}

TEST_F(Win32WindowTest, AClickedButtonEndsTheModalLoopWithItsCodeAndTheOwnerComesBack)
{
    window owner;
    owner.create("Owner", {60, 60, 500, 400}, 0);
    owner.show(true);

    window dialog;
    dialog.create(owner, "Dialog", {160, 160, 200, 120}, 0);
    generic_button ok(false);
    ok.create(dialog.get_root_widget(), {50, 40, 100, 30});
    ok.set_text("OK");
    On(ok, event_type::clicked, [&](const event_info&) { dialog.end_modal(7); });

    int hidden = 0;
    On(dialog, event_type::hidden, [&](const event_info&) { ++hidden; });
    bool ownerEnabledDuringLoop = true;
    On(dialog, event_type::timer, [&](const event_info&) {});
    On(dialog.get_root_widget(), event_type::timer, [&](const event_info&) {
        ownerEnabledDuringLoop = IsWindowEnabled(HandleOf(owner)) != FALSE;
        POINT centre{100, 55};
        ClientToScreen(HandleOf(dialog), &centre);
        win32_test::ClickAt(centre.x, centre.y);
    });
    dialog.get_native_window().set_timer_event(dialog.get_root_widget(), 1, 50, true);

    EXPECT_EQ(dialog.show_modal(false), 7);
    EXPECT_FALSE(ownerEnabledDuringLoop);
    EXPECT_TRUE(IsWindowEnabled(HandleOf(owner)));
    EXPECT_FALSE(IsWindowVisible(HandleOf(dialog)));
    // Once from end_modal and once as show_modal returns; the loop adds none.
    EXPECT_EQ(hidden, 2);
    EXPECT_EQ(GetWindow(HandleOf(dialog), GW_OWNER), HandleOf(owner));
}

// The user closes a modal dialog with its close box: the loop ends, the
// dialog leaves the screen, and the owner takes clicks again.
TEST_F(Win32WindowTest, TheCloseBoxEndsTheModalLoopAndGivesTheOwnerBack)
{
    window owner;
    generic_panel back;
    Make(owner, back, "Owner", {60, 60, 500, 400}, {0, 0, 500, 400}, {0.3f, 0.3f, 0.3f, 1.0f});
    owner.show(true);
    int ownerClicks = 0;
    On(back, event_type::mouse_down, [&](const event_info&) { ++ownerClicks; });

    window dialog;
    dialog.create(owner, "Dialog", {200, 200, 200, 120}, 0);
    bool ownerEnabledDuringLoop = true;
    On(dialog.get_root_widget(), event_type::timer, [&](const event_info&) {
        ownerEnabledDuringLoop = IsWindowEnabled(HandleOf(owner)) != FALSE;
        // The close box, at the right end of the caption.
        RECT frame{};
        GetWindowRect(HandleOf(dialog), &frame);
        const int x = frame.right - GetSystemMetrics(SM_CXFRAME) - GetSystemMetrics(SM_CXSIZE) / 2;
        const int y = frame.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
        win32_test::ClickAt(x, y);
    });
    dialog.get_native_window().set_timer_event(dialog.get_root_widget(), 1, 100, true);

    EXPECT_EQ(dialog.show_modal(false), 0);
    EXPECT_FALSE(ownerEnabledDuringLoop);
    EXPECT_FALSE(IsWindowVisible(HandleOf(dialog)));
    EXPECT_TRUE(IsWindowEnabled(HandleOf(owner)));
    POINT inside{450, 350};
    ClientToScreen(HandleOf(owner), &inside);
    win32_test::ClickAt(inside.x, inside.y);
    EXPECT_TRUE(PumpUntil([&] { return ownerClicks > 0; }));
}

// The smallest and largest sizes hold when the window is given another: the
// client area drawn on screen ends at the limit and nothing of it lies past.
TEST_F(Win32WindowTest, TheMinimumAndMaximumSizesBoundTheWindowOnScreen)
{
    window w;
    generic_panel panel;
    Make(w, panel, "Sizes", {100, 100, 300, 200}, {0, 0, 800, 600}, {0.1f, 0.7f, 0.3f, 1.0f});
    w.set_min_size({250, 150});
    w.set_max_size({400, 260});
    w.show(true);
    const std::uint32_t green = win32_test::Rgb(0.1f, 0.7f, 0.3f);

    struct request {
        const char* name;
        ivec4 rect;
        int width, height;  // what the window gets
    };
    const request requests[] = {
        {"smaller than the minimum", {100, 100, 120, 80}, 250, 150},
        {"larger than the maximum", {100, 100, 700, 500}, 400, 260},
        {"in between", {100, 100, 320, 210}, 320, 210},
    };
    for (const request& r : requests) {
        SCOPED_TRACE(r.name);
        w.set_rect(r.rect);
        POINT origin{0, 0};
        ASSERT_TRUE(PumpUntil([&] {
            RECT client{};
            GetClientRect(HandleOf(w), &client);
            return client.right == r.width && client.bottom == r.height;
        }));
        ClientToScreen(HandleOf(w), &origin);
        // The client area and a margin around it, as the screen shows them.
        const int margin = 6;
        const auto drawn = [&](const win32_test::Image& i) {
            return win32_test::Near(i.At(margin + r.width - 1, margin + r.height - 1), green);
        };
        win32_test::Image shot;
        PumpUntil([&] {
            shot = win32_test::CaptureScreen(origin.x - margin, origin.y - margin, r.width + 2 * margin,
                                            r.height + 2 * margin);
            return drawn(shot);
        });
        EXPECT_TRUE(win32_test::Near(shot.At(margin, margin), green));
        EXPECT_TRUE(drawn(shot));
        EXPECT_FALSE(win32_test::Near(shot.At(margin + r.width + 1, margin + r.height / 2), green));
        EXPECT_FALSE(win32_test::Near(shot.At(margin + r.width / 2, margin + r.height + 1), green));
    }
}

// The pointer entering a window is not a move: the first move after it
// enters fires nothing, the next one fires a move.
TEST_F(Win32WindowTest, TheFirstMoveAfterThePointerEntersFiresNoMove)
{
    window w;
    generic_panel panel;
    Make(w, panel, "Moves", {300, 200, 300, 200}, {0, 0, 300, 200}, {0.3f, 0.3f, 0.3f, 1.0f});
    w.show(true);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(HandleOf(w)) != FALSE; }));
    int moves = 0;
    On(w, event_type::mouse_move, [&](const event_info&) { ++moves; });
    POINT outside{-20, 100};
    ClientToScreen(HandleOf(w), &outside);
    win32_test::MoveTo(outside.x, outside.y);
    ASSERT_TRUE(PumpUntil([&] { return !w.get_native_window().get_platform().pointer_inside; }));
    PumpUntil([] { return false; }, 300);
    moves = 0;

    POINT inside{150, 100};
    ClientToScreen(HandleOf(w), &inside);
    win32_test::MoveTo(inside.x, inside.y);
    ASSERT_TRUE(PumpUntil([&] { return w.get_native_window().get_platform().pointer_inside; }));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(moves, 0);
    win32_test::MoveTo(inside.x + 10, inside.y);
    EXPECT_TRUE(PumpUntil([&] { return moves == 1; })) << moves;
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(moves, 1);
}

TEST_F(Win32WindowTest, TimersReachWidgetsTooltipsAndAnimations)
{
    window w;
    generic_panel panel;
    Make(w, panel, "Timers", {200, 150, 300, 200}, {50, 50, 100, 60}, {0.8f, 0.3f, 0.1f, 1.0f});
    w.show(true);

    // A repeating timer ticks until it is taken back; the system's ids are
    // handed out in order.
    int ticks = 0;
    On(panel, event_type::timer, [&](const event_info& info) {
        if (info.value == 5)
            ++ticks;
    });
    native_window& native = w.get_native_window();
    native.set_timer_event(panel, 5, 20, false);
    native.set_timer_event(panel, 5, 20, false);
    native.set_timer_event(w.get_root_widget(), 6, 10000, true);
    std::vector<std::uint32_t> ids;
    for (const auto& entry : native.get_platform().timers)
        ids.push_back(entry.first);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2}));
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    native.unset_timer_event(panel, 5);
    const int stopped = ticks;
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(ticks, stopped);

    // The tooltip ticker shows a tooltip once the pointer rests on the widget.
    w.add_tooltip(&panel, {0, 0, 0, 0}, "Panel", "A panel with a tooltip");
    POINT inside{100, 80};
    ClientToScreen(HandleOf(w), &inside);
    win32_test::MoveTo(inside.x - 5, inside.y);
    win32_test::MoveTo(inside.x, inside.y);
    ASSERT_TRUE(PumpUntil([&] { return w.get_tooltip_window() != nullptr && w.get_tooltip_window()->is_shown(); }));
    EXPECT_TRUE(IsWindowVisible(HandleOf(*w.get_tooltip_window())));

    // The animation ticker moves a widget to its target.
    panel.set_rect_target({150, 100, 100, 60});
    ASSERT_TRUE(PumpUntil([&] { return panel.get_rect().x == 150 && panel.get_rect().y == 100; }));
}

TEST_F(Win32WindowTest, KeysAndClicksFromTheDisplayReachTheHandlers)
{
    window w;
    generic_panel panel;
    Make(w, panel, "Input", {300, 200, 300, 200}, {0, 0, 300, 200}, {0.3f, 0.3f, 0.3f, 1.0f});
    w.show(true);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == HandleOf(w); }));

    std::vector<std::string> seen;
    const auto note = [&](const char* what) {
        return [&seen, what](const event_info& info) {
            seen.push_back(std::string(what) + " " + std::to_string(info.value & 0xFFFFFFFFu));
        };
    };
    On(panel, event_type::mouse_down, note("down"));
    On(panel, event_type::mouse_up, note("up"));
    On(panel, event_type::key_down, note("key"));
    On(panel, event_type::key_char, note("char"));
    std::vector<double> wheel;
    On(panel, event_type::mouse_wheel, [&](const event_info& info) {
        double amount;
        std::memcpy(&amount, &info.value, sizeof amount);
        wheel.push_back(amount);
    });

    POINT centre{150, 100};
    ClientToScreen(HandleOf(w), &centre);
    win32_test::ClickAt(centre.x, centre.y);
    ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"down 0", "up 0"}));
    // The click gave the panel the keyboard focus.
    EXPECT_EQ(w.get_focused_widget(), &panel);

    seen.clear();
    win32_test::PressKeys("a");
    ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"key 65", "char 97"}));

    // One notch each way: 60 forward, -60 back.
    win32_test::RunOnDisplay("xdotool click 4 sleep 0.1 click 5");
    ASSERT_TRUE(PumpUntil([&] { return wheel.size() >= 2; }));
    EXPECT_EQ(wheel, (std::vector<double>{60.0, -60.0}));
}

// A toolkit window has no input-method context of its own; with one
// associated, the system's composition reaches the window's input-method
// facade through the composition messages.
TEST_F(Win32WindowTest, TheInputMethodFacadeReadsTheSystemsComposition)
{
    window w;
    w.create("Composition", {200, 200, 240, 120}, 0);
    w.show(true);
    const HWND handle = HandleOf(w);
    EXPECT_EQ(ImmGetContext(handle), nullptr);
    std::vector<std::uint64_t> heard;
    On(w.get_root_widget(), event_type::ime_composition,
       [&](const event_info& info) { heard.push_back(info.value); });

    const HIMC context = ImmCreateContext();
    ASSERT_NE(context, nullptr);
    ImmAssociateContext(handle, context);
    ime& input = *w.get_ime();
    input.enable({10, 20, 2, 16});

    const std::wstring composed = L"\u304B\u3093";
    ASSERT_TRUE(ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<wchar_t*>(composed.c_str()),
                                         static_cast<DWORD>(composed.size() * sizeof(wchar_t)), nullptr, 0));
    EXPECT_TRUE(PumpUntil([&] { return input.is_composing() && input.get_string() == composed; }));
    EXPECT_EQ(input.get_cursor_position(), static_cast<std::int32_t>(composed.size()));
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0], 0u);
    EXPECT_EQ(heard[1], 1u);

    // Completed by the system: the result string ends the composition.
    heard.clear();
    ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
    EXPECT_TRUE(PumpUntil([&] { return !input.is_composing(); }));
    EXPECT_EQ(input.get_string(), composed);
    EXPECT_EQ(heard.back(), 2u);

    ImmAssociateContext(handle, nullptr);
    ImmDestroyContext(context);
}

// The host's main window, made by someone else: the toolkit window that
// stands for it owns dialogs, which disable it while they run, and never
// destroys it.
TEST_F(Win32WindowTest, AWrappedWindowOwnsDialogsAndOutlivesItsWrapper)
{
    const HWND host = CreateWindowExW(0, L"STATIC", L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 600, 400,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(host, nullptr);
    {
        window wrapper;
        wrapper.wrap_native(host);
        window dialog;
        dialog.create(wrapper, "Owned", {200, 200, 160, 100}, 0);
        EXPECT_EQ(GetWindow(HandleOf(dialog), GW_OWNER), host);
        bool hostEnabled = true;
        On(dialog.get_root_widget(), event_type::timer, [&](const event_info&) {
            hostEnabled = IsWindowEnabled(host) != FALSE;
            dialog.end_modal(3);
        });
        dialog.get_native_window().set_timer_event(dialog.get_root_widget(), 1, 30, true);
        EXPECT_EQ(dialog.show_modal(false), 3);
        EXPECT_FALSE(hostEnabled);
        EXPECT_TRUE(IsWindowEnabled(host));
        // The wrapper gave the host window no procedure data of its own.
        EXPECT_EQ(GetWindowLongPtrW(host, GWLP_USERDATA), 0);
    }
    EXPECT_TRUE(IsWindow(host));
    EXPECT_TRUE(IsWindowEnabled(host));
    DestroyWindow(host);
}

}  // namespace
