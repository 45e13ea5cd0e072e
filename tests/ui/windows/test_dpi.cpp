// Toolkit units and device pixels at the screen's resolution: run at 96 and,
// alone, at 144 dots per inch (see run_at_dpi.sh).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "png_writer.h"
#include "qvsdk/ui/bitmap.h"
#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/drawer.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/mouse.h"
#include "qvsdk/ui/popup_menu.h"
#include "qvsdk/ui/widgets/generic_panel.h"
#include "qvsdk/ui/widgets/message_popup.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/ui/windows/windows_platform.h"
#include "win32_test_support.h"

namespace {

using namespace qvsdk::ui;
using win32_test::ExpectedDpi;
using win32_test::PumpUntil;

int Pixels(int units)
{
    return units * ExpectedDpi() / 96;
}

TEST(Win32Dpi, SizesAndPositionsAreUnitsOnTheToolkitSideAndPixelsOnTheScreen)
{
    if (!win32_test::HasDisplay())
        GTEST_SKIP() << "no X display for Wine windows";
    const int dpi = ExpectedDpi();
    ASSERT_EQ(get_dpi().x, dpi);
    ASSERT_EQ(get_dpi().y, dpi);

    window w;
    w.create("Resolution", {100, 100, 400, 200}, 0);
    generic_panel panel;
    panel.create(w.get_root_widget(), {20, 20, 100, 50});
    panel.set_background({0.9f, 0.8f, 0.1f, 1.0f});
    event_object handlers;
    std::vector<std::uint64_t> resized;
    event_manager::instance().add_event(&w, &handlers, event_type::resized, [&](const event_info&) {
        const qvsdk::ivec4& r = w.get_root_widget().get_rect();
        resized.push_back(pack_event_pair(r.width, r.height));
    });
    w.show(true);
    EXPECT_EQ(w.get_dpi().x, dpi);

    const HWND handle = w.get_native_window().get_platform().handle();
    RECT client{};
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, Pixels(400));
    EXPECT_EQ(client.bottom, Pixels(200));
    EXPECT_EQ(w.get_client_rect().width, 400);
    EXPECT_EQ(w.get_client_rect().height, 200);

    // The panel covers its units scaled to pixels.
    const std::uint32_t yellow = win32_test::Rgb(0.9f, 0.8f, 0.1f);
    const win32_test::Image shot = win32_test::CaptureWhen(
        handle, [&](const win32_test::Image& i) { return win32_test::Near(i.At(Pixels(60), Pixels(40)), yellow); });
    win32_test::Keep(shot, "window_dpi" + std::to_string(dpi));
    EXPECT_TRUE(win32_test::Near(shot.At(Pixels(20) + 1, Pixels(20) + 1), yellow));
    EXPECT_TRUE(win32_test::Near(shot.At(Pixels(120) - 2, Pixels(70) - 2), yellow));
    EXPECT_FALSE(win32_test::Near(shot.At(Pixels(120) + 2, Pixels(70) + 2), yellow));

    // The pointer, in units relative to a widget.
    POINT at{Pixels(50), Pixels(30)};
    ClientToScreen(handle, &at);
    win32_test::MoveTo(at.x, at.y);
    ASSERT_TRUE(PumpUntil([&] {
        const qvsdk::_vec2<int> p = mouse::get_position(&panel);
        return p.x == 30 && p.y == 10;
    })) << mouse::get_position(&panel).x << " " << mouse::get_position(&panel).y;

    // The user makes the client area 900 pixels wide.
    RECT outer{0, 0, 900, Pixels(200)};
    AdjustWindowRectEx(&outer, WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, FALSE, 0);
    SetWindowPos(handle, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(PumpUntil([&] { return !resized.empty(); }));
    EXPECT_EQ(event_low(resized.back()), 900 * 96 / dpi);
    event_manager::instance().remove_events(&handlers);
}

// The client area's pixels are on the screen where the window's rectangle
// puts them: its outer corner at the asked point and its client area of the
// asked size, both in pixels, when created and when moved by set_rect.
TEST(Win32Dpi, TheClientAreaIsOnTheScreenWhereItsRectanglePutsIt)
{
    if (!win32_test::HasDisplay())
        GTEST_SKIP() << "no X display for Wine windows";
    struct placement {
        const char* name;
        qvsdk::ivec4 rect;
    };
    // One window, created at the first rectangle and moved to the others.
    const placement steps[] = {
        {"created", {130, 90, 240, 150}},
        {"moved down and grown", {210, 140, 300, 180}},
        {"moved up and shrunk", {60, 40, 200, 120}},
    };
    const std::uint32_t teal = win32_test::Rgb(0.1f, 0.6f, 0.6f);
    const POINT inset = win32_test::ClientInset();
    window w;
    w.create("Placed", steps[0].rect, 0);
    generic_panel panel;
    panel.create(w.get_root_widget(), {0, 0, 4000, 4000});
    panel.set_background({0.1f, 0.6f, 0.6f, 1.0f});
    w.show(true);
    for (const placement& step : steps) {
        SCOPED_TRACE(step.name);
        if (&step != &steps[0])
            w.set_rect(step.rect);
        const qvsdk::ivec4& r = step.rect;
        const RECT expected{Pixels(r.x) + inset.x, Pixels(r.y) + inset.y, Pixels(r.x) + inset.x + Pixels(r.width),
                            Pixels(r.y) + inset.y + Pixels(r.height)};
        // The place and a margin around it, wider than a frame.
        const int margin = 40;
        RECT seen{};
        const auto as_expected = [&] {
            return seen.left == expected.left && seen.top == expected.top && seen.right == expected.right &&
                   seen.bottom == expected.bottom;
        };
        win32_test::Image shot;
        PumpUntil([&] {
            shot = win32_test::CaptureScreen(expected.left - margin, expected.top - margin,
                                             expected.right - expected.left + 2 * margin,
                                             expected.bottom - expected.top + 2 * margin);
            seen = win32_test::AreaOf(shot, teal);
            OffsetRect(&seen, expected.left - margin, expected.top - margin);
            return as_expected();
        });
        std::string name = std::string("window_placed_") + step.name + "_dpi" + std::to_string(ExpectedDpi());
        std::replace(name.begin(), name.end(), ' ', '_');
        win32_test::Keep(shot, name);
        EXPECT_TRUE(as_expected()) << "the client area's pixels from " << seen.left << ", " << seen.top << " to "
                                   << seen.right << ", " << seen.bottom << ", not from " << expected.left << ", "
                                   << expected.top << " to " << expected.right << ", " << expected.bottom;
    }
}

// A window larger than the work area is drawn at the highest resolution at
// which it fits there, the same on both axes; its units keep their meaning
// for sizes, drawing and the pointer.
TEST(Win32Dpi, AWindowLargerThanTheWorkAreaIsDrawnAtAResolutionThatFitsIt)
{
    if (!win32_test::HasDisplay())
        GTEST_SKIP() << "no X display for Wine windows";
    const int dpi = ExpectedDpi();
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    // One and a half times as wide as the work area in units, half as tall.
    const int width = (work.right - work.left) * 96 / dpi * 3 / 2;
    const int height = (work.bottom - work.top) * 96 / dpi / 2;

    window w;
    w.create("Fitted", {0, 0, width, height}, 0);
    generic_panel panel;
    panel.create(w.get_root_widget(), {width - 120, 20, 100, 50});
    panel.set_background({0.9f, 0.8f, 0.1f, 1.0f});
    w.show(true);

    const int fitted = w.get_dpi().x;
    EXPECT_EQ(w.get_dpi().y, fitted);
    EXPECT_LT(fitted, dpi * 2 / 3 + 1);
    EXPECT_GT(fitted, dpi * 2 / 3 - 8);
    const HWND handle = w.get_native_window().get_platform().handle();
    RECT outer{};
    GetWindowRect(handle, &outer);
    RECT client{};
    GetClientRect(handle, &client);
    // It fits; one dot per inch more would not.
    const int frame = (outer.right - outer.left) - client.right;
    EXPECT_LE(outer.right - outer.left, work.right - work.left);
    EXPECT_GT(MulDiv(width, fitted + 1, 96) + frame, work.right - work.left);
    EXPECT_EQ(client.right, MulDiv(width, fitted, 96));
    EXPECT_EQ(client.bottom, MulDiv(height, fitted, 96));
    EXPECT_NEAR(w.get_client_rect().width, width, 1);

    // The panel at the right edge is drawn at the fitted scale, on the screen.
    const auto px = [fitted](int units) { return MulDiv(units, fitted, 96); };
    const std::uint32_t yellow = win32_test::Rgb(0.9f, 0.8f, 0.1f);
    const win32_test::Image shot = win32_test::CaptureWhen(
        handle, [&](const win32_test::Image& i) { return win32_test::Near(i.At(px(width - 70), px(45)), yellow); });
    win32_test::Keep(shot, "window_fitted_dpi" + std::to_string(dpi));
    EXPECT_TRUE(win32_test::Near(shot.At(px(width - 120) + 1, px(20) + 1), yellow));
    EXPECT_TRUE(win32_test::Near(shot.At(px(width - 20) - 2, px(70) - 2), yellow));
    EXPECT_FALSE(win32_test::Near(shot.At(px(width - 20) + 2, px(70) + 2), yellow));

    // The pointer, in the window's units relative to the panel.
    POINT at{px(width - 100), px(30)};
    ClientToScreen(handle, &at);
    win32_test::MoveTo(at.x, at.y);
    ASSERT_TRUE(PumpUntil([&] {
        const qvsdk::_vec2<int> p = mouse::get_position(&panel);
        return std::abs(p.x - 20) <= 1 && std::abs(p.y - 10) <= 1;
    })) << mouse::get_position(&panel).x << " " << mouse::get_position(&panel).y;
}

// Text drawn into the box it was measured for stays inside it, and fills it
// across, at every resolution: one line, a paragraph wrapped to a width, and
// the weights the installer uses.
TEST(Win32Dpi, MeasuredTextIsDrawnInsideItsBox)
{
    if (!win32_test::HasDisplay())
        GTEST_SKIP() << "no X display for Wine windows";
    struct sample {
        const char* name;
        std::string text;
        font_weight weight;
        float size;
        int width;  // the wrapping width, 0 for none
    };
    const sample samples[] = {
        {"one line", "QV Pelorin v1.0.0 (63)", font_weight::normal, 12.0f, 0},
        {"a wrapped paragraph",
         "This program installs the plug-in for every version of the host that it finds on this computer.",
         font_weight::normal, 12.0f, 150},
        {"bold", "Licence Agreement", font_weight::bold, 16.0f, 0},
        {"light", "Copyright Quorvel. All rights reserved.", font_weight::light, 11.0f, 0},
    };
    const int dpi = ExpectedDpi();
    const std::uint32_t white = win32_test::Rgb(1, 1, 1);
    for (const sample& s : samples) {
        SCOPED_TRACE(s.name);
        window w;
        w.create("Text", {100, 100, 300, 160}, 0);
        qvsdk::_vec2<int> size{0, 0};
        event_object handlers;
        event_manager::instance().add_event(&w.get_root_widget(), &handlers, event_type::draw,
                                            [&](const event_info&) {
                                                drawer& d = *w.get_drawer();
                                                d.set_brush_color({1, 1, 1, 1});
                                                d.draw_rect({0, 0, 300, 160});
                                                d.set_text_font("Tahoma", s.size, s.weight, font_style::normal, false,
                                                                draw_aliasing::antialiased);
                                                d.set_text_color({0, 0, 0, 1});
                                                d.set_text_format(text_align::left, text_valign::top);
                                                size = d.calc_text_size(s.text, {s.width, 0});
                                                d.draw_text({20, 20, size.x, size.y}, s.text, {});
                                            });
        w.show(true);
        const HWND handle = w.get_native_window().get_platform().handle();
        const win32_test::Image shot = win32_test::CaptureWhen(handle, [&](const win32_test::Image& i) {
            return size.x > 0 && win32_test::Near(i.At(i.width - 1, i.height - 1), white) &&
                   win32_test::PixelsUnlike(i, 0, 0, i.width, i.height, white) > 50;
        });
        std::string name = std::string("measured_text_") + s.name + "_dpi" + std::to_string(dpi);
        std::replace(name.begin(), name.end(), ' ', '_');
        win32_test::Keep(shot, name);
        event_manager::instance().remove_events(&handlers);
        ASSERT_GT(size.x, 0);

        // The box in pixels, and the ink's extent.
        const int left = Pixels(20), top = Pixels(20), right = Pixels(20 + size.x), bottom = Pixels(20 + size.y);
        int inkLeft = shot.width, inkRight = -1, inkTop = shot.height, inkBottom = -1;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                if (!win32_test::Near(shot.At(x, y), white, 40)) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y);
                }
        SCOPED_TRACE("measured " + std::to_string(size.x) + " by " + std::to_string(size.y) + " units, box " +
                     std::to_string(left) + ".." + std::to_string(right) + " by " + std::to_string(top) + ".." +
                     std::to_string(bottom) + " pixels, ink " + std::to_string(inkLeft) + ".." +
                     std::to_string(inkRight) + " by " + std::to_string(inkTop) + ".." + std::to_string(inkBottom));
        EXPECT_GE(inkLeft, left);
        EXPECT_LT(inkRight, right);
        // Wine's glyphs of the regular face at 144 dots per inch reach one
        // pixel above the line they are placed on (its rasteriser rounds the
        // scaled outline up); the layout's origin is the box's corner.
        const int rise = dpi == 96 || s.weight != font_weight::normal ? 0 : 1;
        EXPECT_GE(inkTop, top - rise);
        EXPECT_LT(inkBottom, bottom);
        // Filled across, less the room a measure keeps (a unit and a pixel).
        EXPECT_GE(inkRight, right - Pixels(s.width == 0 ? 4 : 30));
    }
}

HWND opened_menu = nullptr;
RECT opened_menu_frame{};

// While the menu runs its own loop: note where it opened, then close it.
void CALLBACK NoteAndCloseMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    opened_menu = FindWindowW(L"#32768", nullptr);
    if (opened_menu == nullptr)
        return;
    KillTimer(nullptr, id);
    GetWindowRect(opened_menu, &opened_menu_frame);
    EndMenu();
}

// A popup menu asked for at a point in units opens at that point in pixels:
// a point of the screen, as the installer's pointer gives it, and a point of
// its window's client area, as a widget's context menu gives it.
TEST(Win32Dpi, APopupMenuOpensAtItsPointInPixels)
{
    if (!win32_test::HasDisplay())
        GTEST_SKIP() << "no X display for Wine windows";
    window w;
    w.create("Menu", {100, 100, 400, 300}, 0);
    w.show(true);
    popup_menu menu;
    menu.add_item(1, "Copy");
    const POINT inset = win32_test::ClientInset();
    struct menu_case {
        const char* name;
        qvsdk::_vec2<int> point;
        bool screen;
        POINT expected;  // pixels
    };
    const menu_case cases[] = {
        {"a point of the screen", {300, 250}, true, {Pixels(300), Pixels(250)}},
        {"a point of the window", {120, 80}, false, {Pixels(100 + 120) + inset.x, Pixels(100 + 80) + inset.y}},
    };
    for (const menu_case& c : cases) {
        SCOPED_TRACE(c.name);
        opened_menu = nullptr;
        SetTimer(nullptr, 0, 200, NoteAndCloseMenu);
        EXPECT_EQ(menu.show(w, c.point, c.screen), -1);
        ASSERT_NE(opened_menu, nullptr);
        EXPECT_EQ(opened_menu_frame.left, c.expected.x);
        EXPECT_EQ(opened_menu_frame.top, c.expected.y);
    }
}

// A message longer than the screen holds is cut with an ellipsis, so that
// the whole popup stays on the screen: the user sees its last lines above
// the OK button and clicks that button where it is drawn.
TEST(Win32Dpi, AMessageTooLongForTheScreenIsCutAndThePopupStaysOnIt)
{
    if (!win32_test::HasDisplay())
        GTEST_SKIP() << "no X display for Wine windows";
    // More than the screen holds at either resolution.
    std::string words;
    for (int i = 0; i < 500; ++i)
        words += "word" + std::to_string(i) + " ";
    words += "last";
    message_popup popup({360, 0});
    popup.create(nullptr, "Too long", words, msg_button_type::ok);
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string& shown = popup.get_shown_message();
    ASSERT_GT(shown.size(), ellipsis.size());
    EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
    EXPECT_EQ(words.compare(0, shown.size() - ellipsis.size(), shown, 0, shown.size() - ellipsis.size()), 0);
    EXPECT_LT(shown.size(), words.size());

    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const HWND handle = popup.get_native_window().get_platform().handle();
    const int dpi = ExpectedDpi();
    const std::uint32_t back = win32_test::Rgb(0.114f, 0.118f, 0.133f);
    const std::uint32_t face = win32_test::Rgb(0.173f, 0.176f, 0.192f);
    // Away from the popup: a hovered button has another colour.
    win32_test::MoveTo(work.left + 5, work.top + 5);

    const auto look_and_click = [&] {
        EXPECT_EQ(win32_test::OutsideWorkArea(handle), "");

        // OK where the layout puts it: centred, the margin above the bottom.
        RECT client{};
        GetClientRect(handle, &client);
        POINT origin{0, 0};
        ClientToScreen(handle, &origin);
        const qvsdk::ivec4& root = popup.get_root_widget().get_rect();
        const RECT ok{origin.x + Pixels((root.width - 100) / 2), origin.y + Pixels(root.height - 50),
                      origin.x + Pixels((root.width - 100) / 2 + 100), origin.y + Pixels(root.height - 20)};
        const auto shows = [](const win32_test::Image& i, LONG x, LONG y, std::uint32_t colour) {
            return x >= 0 && y >= 0 && x < i.width && y < i.height && win32_test::Near(i.At(x, y), colour);
        };
        const win32_test::Image screen = win32_test::CaptureWhen(GetDesktopWindow(), [&](const win32_test::Image& i) {
            return shows(i, ok.left + Pixels(8), ok.top + Pixels(8), face) &&
                   shows(i, origin.x + 2, origin.y + client.bottom - 2, back);
        });
        SCOPED_TRACE(win32_test::Keep(screen, "message_popup_too_long_dpi" + std::to_string(dpi)));
        ASSERT_LE(origin.y + client.bottom, screen.height) << "the popup's bottom is off the screen";
        ASSERT_LE(ok.bottom, screen.height) << "OK is off the screen";
        // The button's face, its caption centred on it, and the popup's own
        // colour from the button down to the client area's last pixel row
        // and in its right margin from top to bottom, last column included.
        EXPECT_TRUE(shows(screen, ok.left + Pixels(8), ok.top + Pixels(8), face));
        EXPECT_TRUE(shows(screen, ok.right - Pixels(8), ok.bottom - Pixels(8), face));
        drawer& d = *popup.get_drawer();
        d.set_text_font("Tahoma", 11.0f, font_weight::bold, font_style::normal, false, draw_aliasing::antialiased);
        const int caption_width = Pixels(d.calc_text_size("OK", {0, 0}).x - 1);
        const std::vector<win32_test::InkLine> caption = win32_test::InkLines(
            screen, ok.left + Pixels(3), ok.top + Pixels(3), ok.right - Pixels(3), ok.bottom - Pixels(3), face);
        ASSERT_EQ(caption.size(), 1u) << "lines of ink on OK";
        EXPECT_NEAR(caption[0].Width(), caption_width, 3);
        // Centred: the ink's ends as far from the button's on each side.
        EXPECT_NEAR(caption[0].left + caption[0].right + 1, ok.left + ok.right, 5);
        EXPECT_NEAR(caption[0].top + caption[0].bottom + 1, ok.top + ok.bottom, 5);
        EXPECT_EQ(win32_test::PixelsUnlike(screen, origin.x, ok.bottom + 1, origin.x + client.right,
                                           origin.y + client.bottom, back),
                  0);
        EXPECT_EQ(win32_test::PixelsUnlike(screen, origin.x + client.right - Pixels(10), origin.y,
                                           origin.x + client.right, origin.y + client.bottom, back),
                  0);

        // Line after line of wrapped words fill the room above the button,
        // right of the image.
        const std::vector<win32_test::InkLine> lines = win32_test::InkLines(
            screen, origin.x + Pixels(68), origin.y, origin.x + client.right - Pixels(20), ok.top - Pixels(10), back);
        ASSERT_GT(lines.size(), 15u);
        const int line_height = (lines.back().top - lines.front().top) / static_cast<int>(lines.size() - 1);
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_GT(lines[i].Width(), Pixels(150)) << "line " << i;
        EXPECT_NEAR(lines.back().bottom, ok.top - Pixels(20), line_height + 2);

        win32_test::ClickAt((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
    };
    event_object handlers;
    event_manager::instance().add_event(&popup.get_root_widget(), &handlers, event_type::timer,
                                        [&](const event_info& info) {
                                            if (info.value == 1)
                                                look_and_click();
                                            // A check that stopped it clicks nothing.
                                            if ((info.value != 1 || ::testing::Test::HasFatalFailure()) &&
                                                popup.is_modal())
                                                popup.end_modal(-1);
                                        });
    native_window& native = popup.get_native_window();
    native.set_timer_event(popup.get_root_widget(), 1, 50, true);
    // A click that misses leaves the loop to this.
    native.set_timer_event(popup.get_root_widget(), 2, 15000, true);
    EXPECT_EQ(popup.show_modal(false), 1) << "OK was not clicked where it is drawn";
    event_manager::instance().remove_events(&handlers);
}

// An area marked for repainting in units is repainted as far as it reaches
// in pixels.
TEST(Win32Dpi, AnUpdatedAreaIsRepaintedToItsFarCorner)
{
    if (!win32_test::HasDisplay())
        GTEST_SKIP() << "no X display for Wine windows";
    window w;
    w.create("Update", {100, 100, 300, 200}, 0);
    qvsdk::vec4 colour{0.9f, 0.2f, 0.2f, 1.0f};
    event_object handlers;
    event_manager::instance().add_event(&w.get_root_widget(), &handlers, event_type::draw, [&](const event_info&) {
        w.get_drawer()->set_brush_color(colour);
        w.get_drawer()->draw_rect({0, 0, 300, 200});
    });
    w.show(true);
    const HWND handle = w.get_native_window().get_platform().handle();
    const std::uint32_t red = win32_test::Rgb(0.9f, 0.2f, 0.2f), blue = win32_test::Rgb(0.2f, 0.2f, 0.9f);
    const auto everywhere = [&](std::uint32_t c) {
        return [c](const win32_test::Image& i) { return win32_test::Near(i.At(i.width - 1, i.height - 1), c); };
    };
    ASSERT_TRUE(everywhere(red)(win32_test::CaptureWhen(handle, everywhere(red))));

    // The area from (100, 50) to (180, 120), as left, top, right, bottom.
    colour = {0.2f, 0.2f, 0.9f, 1.0f};
    w.update_rect({100, 50, 180, 120});
    const auto repainted = [&](const win32_test::Image& i) {
        return win32_test::Near(i.At(Pixels(180) - 1, Pixels(120) - 1), blue);
    };
    const win32_test::Image shot = win32_test::CaptureWhen(handle, repainted, 2000);
    event_manager::instance().remove_events(&handlers);
    EXPECT_TRUE(win32_test::Near(shot.At(Pixels(100), Pixels(50)), blue));
    EXPECT_TRUE(repainted(shot));
    // Well outside it nothing was repainted.
    EXPECT_TRUE(win32_test::Near(shot.At(Pixels(250), Pixels(170)), red));
    EXPECT_TRUE(win32_test::Near(shot.At(Pixels(50), Pixels(20)), red));
}

// What is wrong with the last pixel row and column of a client area, or
// nothing: each of their pixels shows what the window draws next to it (the
// pixel above, the pixel to the left), `before` short of the split (pixels
// along the edge) and `after` past it.
std::string EdgeMismatch(const win32_test::Image& i, POINT split, std::uint32_t before, std::uint32_t after)
{
    struct edge {
        const char* name;
        int length;
        int split;
        // The edge's pixel and its neighbour inside, at a place along it.
        std::function<std::uint32_t(int)> pixel, inside;
    };
    const edge edges[] = {
        {"bottom row", i.width, static_cast<int>(split.x), [&](int x) { return i.At(x, i.height - 1); },
         [&](int x) { return i.At(x, i.height - 2); }},
        {"right column", i.height, static_cast<int>(split.y), [&](int y) { return i.At(i.width - 1, y); },
         [&](int y) { return i.At(i.width - 2, y); }},
    };
    for (const edge& e : edges) {
        for (int along = 0; along < e.length; ++along) {
            const std::uint32_t seen = e.pixel(along);
            const std::uint32_t drawn = along < e.split ? before : after;
            // Next to the split a pixel may be shared by both sides.
            const bool shared = along >= e.split - 1 && along <= e.split + 1;
            if (!win32_test::Near(seen, e.inside(along)) || (!shared && !win32_test::Near(seen, drawn))) {
                char text[160];
                std::snprintf(text, sizeof text, "the %s shows %06X at %d, where the window draws %06X (%06X inside)",
                              e.name, seen, along, drawn, e.inside(along));
                return text;
            }
        }
    }
    return "";
}

// A size in units that ends inside a pixel gives a client area rounded up to
// whole pixels; its last row and column still show what the window draws
// there: its own colour and a child's at the far corner, and again after the
// child changes its colour and repaints itself.
TEST(Win32Dpi, TheLastPixelRowAndColumnShowWhatTheWindowDrawsAtItsEdges)
{
    if (!win32_test::HasDisplay())
        GTEST_SKIP() << "no X display for Wine windows";
    struct shape {
        const char* name;
        int width;
        int height;
    };
    const shape shapes[] = {
        {"odd width", 301, 200},
        {"odd height", 300, 201},
        {"odd width and height", 301, 201},
    };
    const std::uint32_t teal = win32_test::Rgb(0.1f, 0.6f, 0.6f);
    const std::uint32_t amber = win32_test::Rgb(0.9f, 0.6f, 0.1f);
    const std::uint32_t violet = win32_test::Rgb(0.5f, 0.3f, 0.8f);
    for (const shape& s : shapes) {
        SCOPED_TRACE(s.name);
        window w;
        w.create("Edges", {100, 100, s.width, s.height}, 0);
        event_object handlers;
        event_manager::instance().add_event(&w.get_root_widget(), &handlers, event_type::draw,
                                            [&](const event_info&) {
                                                w.get_drawer()->set_brush_color({0.1f, 0.6f, 0.6f, 1.0f});
                                                w.get_drawer()->draw_rect({0, 0, s.width, s.height});
                                            });
        // A child over the far quarter, up to both edges.
        generic_panel corner;
        corner.create(w.get_root_widget(), {s.width / 2, s.height / 2, s.width - s.width / 2, s.height - s.height / 2});
        corner.set_background({0.9f, 0.6f, 0.1f, 1.0f});
        w.show(true);
        const HWND handle = w.get_native_window().get_platform().handle();
        const POINT split{Pixels(s.width / 2), Pixels(s.height / 2)};
        const auto shows = [&](std::uint32_t inner) {
            return [&, inner](const win32_test::Image& i) {
                return win32_test::Near(i.At(2, 2), teal) && win32_test::Near(i.At(i.width - 3, i.height - 3), inner) &&
                       EdgeMismatch(i, split, teal, inner).empty();
            };
        };
        const std::string name = std::string("window_edges_") + (s.width % 2 ? "w" : "") + (s.height % 2 ? "h" : "") +
                                 "_dpi" + std::to_string(ExpectedDpi());
        win32_test::Image shot = win32_test::CaptureWhen(handle, shows(amber));
        win32_test::Keep(shot, name);
        // Rounded to whole pixels, halves up.
        ASSERT_EQ(shot.width, MulDiv(s.width, ExpectedDpi(), 96));
        ASSERT_EQ(shot.height, MulDiv(s.height, ExpectedDpi(), 96));
        EXPECT_TRUE(win32_test::Near(shot.At(shot.width - 3, shot.height - 3), amber));
        EXPECT_EQ(EdgeMismatch(shot, split, teal, amber), "");

        // The child alone is repainted.
        corner.set_background({0.5f, 0.3f, 0.8f, 1.0f});
        shot = win32_test::CaptureWhen(handle, shows(violet));
        win32_test::Keep(shot, name + "_repainted");
        EXPECT_TRUE(win32_test::Near(shot.At(shot.width - 3, shot.height - 3), violet));
        EXPECT_EQ(EdgeMismatch(shot, split, teal, violet), "");
        event_manager::instance().remove_events(&handlers);
    }
}

}  // namespace

namespace {

// Where center_window puts a window, in pixels: centred on its owner's
// window rectangle (the screen without an owner), inside the work area of
// the owner's monitor. Wine shows one monitor, so the primary monitor and
// the owner's are the same here: only the work area's edges can be checked.
struct centred_case {
    const char* name;
    // The owner's client rectangle in units; no owner when its width is 0.
    qvsdk::ivec4 owner;
};

}  // namespace

TEST(Win32Dpi, ADialogIsCentredOnItsOwnerInsideTheWorkArea)
{
    if (!win32_test::HasDisplay())
        GTEST_SKIP() << "no X display for Wine windows";
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const int dpi = ExpectedDpi();
    // The work area's far corner in units, whatever the resolution.
    const int right = (work.right - 1) * 96 / dpi;
    const int bottom = (work.bottom - 1) * 96 / dpi;
    const centred_case cases[] = {
        {"owner at the left", {40, 60, 500, 300}},
        {"owner away from the screen's centre", {right - 460, 80, 420, 260}},
        // The dialog would pass the work area's right and bottom edges.
        {"owner in the far corner", {right - 150, bottom - 90, 120, 60}},
        {"no owner", {0, 0, 0, 0}},
    };
    for (const centred_case& c : cases) {
        SCOPED_TRACE(c.name);
        window owner;
        window dialog;
        const bool owned = c.owner.width > 0;
        if (owned) {
            owner.create("Owner", c.owner, 0);
            owner.show(true);
            dialog.create(owner, "Dialog", {0, 0, 240, 120}, 0);
        } else {
            dialog.create("Dialog", {0, 0, 240, 120}, 0);
        }
        dialog.center_window();

        const HWND handle = dialog.get_native_window().get_platform().handle();
        RECT outer{};
        GetWindowRect(handle, &outer);
        RECT client{};
        GetClientRect(handle, &client);
        EXPECT_EQ(client.right, Pixels(240));
        RECT reference{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (owned)
            GetWindowRect(owner.get_native_window().get_platform().handle(), &reference);
        int left = reference.left + (reference.right - reference.left - client.right) / 2;
        int top = reference.top + (reference.bottom - reference.top - client.bottom) / 2;
        left = std::min<int>(left, work.right - (outer.right - outer.left));
        top = std::min<int>(top, work.bottom - (outer.bottom - outer.top));
        EXPECT_EQ(outer.left, left);
        EXPECT_EQ(outer.top, top);
        EXPECT_LE(outer.right, work.right);
        EXPECT_LE(outer.bottom, work.bottom);
    }
}

// Each frame of an image strip is drawn from its own pixels at every
// resolution: drawn at a position and a size that fall between pixels, its
// edges take nothing of the frames above and below it, and it keeps its
// first and last rows. The middle one of three frames, red, green and blue,
// of a strip at scale 1 and of one at scale 2.
TEST(Win32Dpi, AFrameOfAStripIsDrawnFromItsOwnPixelsOnly)
{
    if (!win32_test::HasDisplay())
        GTEST_SKIP() << "no X display for Wine windows";
    struct strip_case {
        const char* name;
        int frame;  // pixels
        float scale;
    };
    for (const strip_case& c : {strip_case{"scale 1", 12, 1.0f}, strip_case{"scale 2", 24, 2.0f}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(c.frame * c.frame * 3 * 4));
        for (int y = 0; y < 3 * c.frame; ++y) {
            for (int x = 0; x < c.frame; ++x) {
                std::uint8_t* p = &rgba[static_cast<std::size_t>((y * c.frame + x) * 4)];
                p[y / c.frame] = 255;
                p[3] = 255;
            }
        }
        const std::vector<std::uint8_t> png = encode_png(c.frame, 3 * c.frame, rgba);
        bitmap strip;
        ASSERT_TRUE(strip.load_image(png.data(), png.size(), c.scale));

        window w;
        w.create("Strip", {100, 100, 120, 60}, 0);
        event_object handlers;
        const qvsdk::ivec4 frame{0, 12, 12, 12};
        event_manager::instance().add_event(&w.get_root_widget(), &handlers, event_type::draw, [&](const event_info&) {
            drawer* d = w.get_drawer();
            d->set_brush_color({0.0f, 0.0f, 0.0f, 1.0f});
            d->draw_rect({0, 0, 120, 60});
            d->draw_image(qvsdk::_vec2<int>{11, 7}, strip, frame);
            // Stretched to 25 units: one and a half times that in pixels at
            // 144 dots per inch, a fraction of a source pixel per pixel.
            d->draw_image(qvsdk::ivec4{41, 7, 25, 25}, strip, frame, true);
        });
        w.show(true);
        const HWND handle = w.get_native_window().get_platform().handle();
        const std::uint32_t green = 0x00ff00;
        const auto green_at = [&](const win32_test::Image& i, int x, int y) { return win32_test::Near(i.At(x, y), green, 60); };
        const win32_test::Image shot = win32_test::CaptureWhen(
            handle, [&](const win32_test::Image& i) { return green_at(i, Pixels(17), Pixels(13)); });
        win32_test::Keep(shot, "strip_frame_dpi" + std::to_string(ExpectedDpi()) + "_" + std::to_string(c.frame));
        event_manager::instance().remove_events(&handlers);

        struct drawn {
            int left, top, size;  // units
        };
        for (const drawn& d : {drawn{11, 7, 12}, drawn{41, 7, 25}}) {
            // Every pixel the frame covers whole: its first and last rows
            // and columns included.
            const int x0 = (d.left * ExpectedDpi() + 95) / 96;
            const int y0 = (d.top * ExpectedDpi() + 95) / 96;
            const int x1 = (d.left + d.size) * ExpectedDpi() / 96;
            const int y1 = (d.top + d.size) * ExpectedDpi() / 96;
            int foreign = 0;
            int missing = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const std::uint32_t c = shot.At(x, y);
                    foreign += ((c >> 16) & 0xff) > 40 || (c & 0xff) > 40 ? 1 : 0;
                    missing += green_at(shot, x, y) ? 0 : 1;
                }
            }
            EXPECT_EQ(foreign, 0) << "red or blue of the next frames at " << d.left;
            EXPECT_EQ(missing, 0) << "pixels of the frame not drawn at " << d.left;
        }
    }
}
