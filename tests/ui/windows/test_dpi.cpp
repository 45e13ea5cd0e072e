// Toolkit units and device pixels at the screen's resolution: run at 96 and,
// alone, at 144 dots per inch (see run_at_dpi.sh).

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/mouse.h"
#include "qvsdk/ui/widgets/generic_panel.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/ui/windows/windows_platform.h"
#include "win32_test_support.h"

namespace {

using namespace qvsdk::ui;
using win32_test::PumpUntil;

int ExpectedDpi()
{
    const char* dpi = std::getenv("QV_EXPECTED_DPI");
    return dpi != nullptr && *dpi != '\0' ? std::atoi(dpi) : 96;
}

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

}  // namespace
