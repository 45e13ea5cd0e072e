// Toolkit windows through the Win32 layer under Wine: they open, paint,
// resize and close; modal loops end with the toolkit's code and give the
// owner back; timers reach widgets, tooltips and animations; input from the
// X side reaches the handlers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/widgets/generic_button.h"
#include "qvsdk/ui/widgets/generic_panel.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/ui/windows/windows_platform.h"
#include "win32_test_support.h"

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
        return event_manager::instance().add_event(&object, this, type, std::move(call));
    }

    ~Win32WindowTest() override { event_manager::instance().remove_events(nullptr); }
};

TEST_F(Win32WindowTest, AWindowOpensPaintsItsWidgetsResizesAndCloses)
{
    window w;
    w.create("Paint", {120, 110, 300, 200}, 0);
    generic_panel panel;
    panel.create(w.get_root_widget(), {20, 30, 100, 60});
    panel.set_background({0.2f, 0.4f, 0.6f, 1.0f});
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

}  // namespace
