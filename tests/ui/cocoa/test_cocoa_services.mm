// The installer's services on the Cocoa layer under Xvfb: the popup menu
// picked or dismissed by a user on the X side, and the clipboard read back
// by another program.

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>
#include <sstream>
#include <string>

#include "cocoa_test_support.h"
#include "qvsdk/ui/clipboard.h"
#include "qvsdk/ui/drawer.h"
#include "qvsdk/ui/native_popup_menu.h"
#include "qvsdk/ui/popup_menu.h"
#include "qvsdk/ui/window.h"

namespace qvsdk::ui {
namespace {

using cocoa_test::background_command;

class CocoaServicesTest : public ::testing::Test {
protected:
    void SetUp() override { QV_REQUIRE_DISPLAY(); }
};

TEST_F(CocoaServicesTest, APopupMenuAnswersTheItemClickedOrMinusOneWhenDismissed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "GNUstep shows the menu too late for the scripted user in a sanitizer build";
#endif
    window w;
    w.create("Menu", {300, 200, 320, 200}, 0);
    w.show(true);
    popup_menu menu;
    menu.add_item(1, "Copy");
    menu.add_item(0, "Select All");

    // The part of the screen the menu opens over, as it is before it opens.
    const ivec4 area{380, 270, 200, 100};
    const std::string unopened = cocoa_test::screenshot_path("cocoa_popup_menu_unopened");
    ASSERT_EQ(background_command("xdotool search --sync --onlyvisible --name '^Menu$' >/dev/null; " +
                                 cocoa_test::settled_screen_command(area, "", unopened, 20), 30)
                  .wait(),
              0)
        << "the window did not show, or its picture did not settle";

    struct gesture {
        const char* name;
        const char* input;
        int answer;
    };
    const gesture cases[] = {
        {"the first item", "xdotool mousemove --sync 430 303 click 1", 1},
        {"id 0 on the second row", "xdotool mousemove --sync 430 323 click 1", 0},
        {"escape", "xdotool key Escape", -1},
    };
    for (const gesture& c : cases) {
        SCOPED_TRACE(c.name);
        // GNUstep shows the menu some time after the click (seconds on a
        // sanitizer build): the user waits until it has drawn.
        const std::string shot = cocoa_test::screenshot_path("cocoa_popup_menu");
        std::remove(shot.c_str());
        // When it does not, the menu is dismissed and the test fails.
        background_command user(cocoa_test::settled_screen_command(area, unopened, shot, 30) + " && " + c.input +
                                    " || { xdotool key Escape; exit 1; }",
                                40);
        const int picked = menu.show(w, {400, 280}, true);
        EXPECT_EQ(user.wait(), 0);
        EXPECT_EQ(picked, c.answer);

        // The open menu as the user saw it: both rows' captions on the menu's
        // face, the window's grey around it.
        const cocoa_test::picture p = cocoa_test::picture_file(shot);
        ASSERT_EQ(p.width, 200);
        ASSERT_EQ(p.height, 100);
        const vec4 grey = {p.at(5, 95)[0] / 255.0f, p.at(5, 95)[1] / 255.0f, p.at(5, 95)[2] / 255.0f, 1.0f};
        EXPECT_EQ(cocoa_test::pixels_unlike(p, {0, 76, 200, 24}, grey, 8), 0);
        EXPECT_GT(cocoa_test::pixels_unlike(p, {34, 27, 70, 11}, grey, 40), 20);
        EXPECT_GT(cocoa_test::pixels_unlike(p, {34, 46, 60, 11}, grey, 40), 20);
        // Nothing but the window's grey left of the menu (where a pop-up
        // button would show its arrow), and no submenu arrow right of "Select
        // All", which has no submenu.
        EXPECT_EQ(cocoa_test::pixels_unlike(p, {0, 0, 28, 100}, grey, 8), 0);
        EXPECT_EQ(cocoa_test::pixels_unlike(p, {94, 46, 10, 10}, grey, 8), 0);

        // Once closed, nothing of the menu stays in the window: around the
        // point it was shown at, (110, 90) in the content, only the window's
        // own background.
        const ivec4 client = w.get_client_rect();
        const cocoa_test::picture after = cocoa_test::screenshot(client, "cocoa_popup_menu_closed");
        ASSERT_EQ(after.width, client.width);
        const std::uint8_t* far = after.at(client.width - 3, client.height - 3);
        const vec4 background{far[0] / 255.0f, far[1] / 255.0f, far[2] / 255.0f, 1.0f};
        EXPECT_EQ(cocoa_test::pixels_unlike(after, {60, 50, 200, 100}, background, 3), 0);
    }
}

TEST_F(CocoaServicesTest, TextOnTheClipboardIsReadBackByAnotherProgram)
{
    clipboard::set("before");
    clipboard::set("Licence \xC3\xA9t\xC3\xA9");
    const std::string out = cocoa_test::screenshot_path("clipboard") + ".txt";
    std::remove(out.c_str());
    background_command reader("xclip -selection clipboard -o > '" + out + "'", 20);
    cocoa_test::pump_until([&] { return std::ifstream(out).peek() != EOF; }, 5000);
    reader.wait();
    std::ostringstream seen;
    seen << std::ifstream(out).rdbuf();
    EXPECT_EQ(seen.str(), "Licence \xC3\xA9t\xC3\xA9");
}

// The installer calls these from its event handlers, outside any pool of
// AppKit's: each holds its own, so GNUstep has nothing to complain about.
TEST_F(CocoaServicesTest, EachServiceHoldsItsOwnAutoreleasePool)
{
    const struct {
        const char* name;
        std::function<void()> call;
    } calls[] = {
        {"clipboard::set", [] { clipboard::set("Licence"); }},
        {"a popup menu made, filled and destroyed", [] {
             popup_menu menu;
             menu.add_item(1, "Copy");
         }},
    };
    for (const auto& c : calls) {
        EXPECT_EQ(cocoa_test::pool_complaints_of(c.call), "") << c.name;
    }
}

#if !defined(QV_NO_ASSERTS)
TEST_F(CocoaServicesTest, AnIdAddedTwiceStops)
{
    // Ids next to each other are no duplicates; the same id is one, also
    // when its neighbour is missing.
    native_popup_menu menu;
    menu.add_item(0, native_popup_menu::no_parent, "Open");
    menu.add_item(1, native_popup_menu::no_parent, "Copy");
    menu.add_item(5, native_popup_menu::no_parent, "Paste");
    EXPECT_DEATH(menu.add_item(5, native_popup_menu::no_parent, "Paste again"), "menu item already exists");
}
#endif

}  // namespace
}  // namespace qvsdk::ui

namespace qvsdk::ui {
namespace {

TEST(CocoaTextBounds, TahomaLinesAreAsHighAsOnTheWin32Layer)
{
    QV_REQUIRE_DISPLAY();
    window w;
    w.create("Bounds", {60, 60, 200, 100}, 0);
    drawer& d = *w.get_drawer();
    d.set_text_font("Tahoma", 12.0f, font_weight::normal, font_style::normal, false, draw_aliasing::antialiased);
    // DirectWrite under Wine measures the same text and font 134 by 13 (the
    // Win32 drawing test keeps these). The line height agrees within a
    // pixel; the advances do not: GNUstep lays Tahoma out 125 wide.
    const _vec2<int> size = d.calc_text_size("QV Pelorin v1.0.0 (63)", {0, 0});
    EXPECT_NEAR(size.y, 13, 1);
    EXPECT_NEAR(size.x, 134, 134 / 10);
    // Without a limit one line; a second line doubles the height.
    EXPECT_NEAR(d.calc_text_size("QV Pelorin\nv1.0.0 (63)", {0, 0}).y, 2 * size.y, 1);
}

}  // namespace
}  // namespace qvsdk::ui
