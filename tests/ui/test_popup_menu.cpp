/*
 * Drives popup menus, the clipboard and the folder dialog against a scripted desktop. A test
 * queues the user's answers first, makes the calls, and then checks both the returned values and
 * the desktop's record of what was shown, asked or written.
 */
#include <string>
#include <vector>

#include "ui_test_support.h"
#include "qvsdk/ui/clipboard.h"
#include "qvsdk/ui/file_browser.h"
#include "qvsdk/ui/popup_menu.h"

namespace qvsdk::ui {
namespace {

class PopupMenuTest : public testing::window_test {
protected:
    headless::desktop& desktop() { return headless::the_desktop(); }
};

TEST_F(PopupMenuTest, ItemsLandOnTheTopLevelAndShowReturnsThePickedId)
{
    popup_menu menu;
    menu.add_item(0, "Open");
    menu.add_item(1, "Copy");
    // Each menu shown takes the next pick from this queue. Pick 7 matches no item and comes back
    // as -1, and the fifth call finds the queue empty, which also reads as -1.
    desktop().menu_picks = {1, 0, 7, -1};

    EXPECT_EQ(menu.show(win, {500, 300}, true), 1);
    ASSERT_EQ(desktop().menus_shown.size(), 1u);
    const headless::menu_showing& shown = desktop().menus_shown[0];
    EXPECT_EQ(shown.owner, &win.get_native_window());
    EXPECT_EQ(shown.position.x, 500);
    EXPECT_EQ(shown.position.y, 300);
    EXPECT_TRUE(shown.screen);
    ASSERT_EQ(shown.items.size(), 2u);
    EXPECT_EQ(shown.items[1].text, "Copy");
    // Items added without a parent carry the no_parent marker, which puts them on the top level.
    for (const auto& item : shown.items)
        EXPECT_EQ(item.parent_id, native_popup_menu::no_parent);

    EXPECT_EQ(menu.show(win, {10, 20}, false), 0);  // id 0 is an item like any other
    EXPECT_FALSE(desktop().menus_shown.back().screen);
    EXPECT_EQ(menu.show(win, {10, 20}, false), -1);  // a pick outside the menu dismisses it
    EXPECT_EQ(menu.show(win, {10, 20}, false), -1);
    EXPECT_EQ(menu.show(win, {10, 20}, false), -1);  // the user does nothing
    EXPECT_EQ(desktop().menus_shown.size(), 5u);
}

TEST_F(PopupMenuTest, AMenuWithoutItemsShowsNothing)
{
    popup_menu menu;
    desktop().menu_picks = {0};
    EXPECT_EQ(menu.show(win, {500, 300}, true), -1);
    EXPECT_TRUE(desktop().menus_shown.empty());
    // The queued pick is still there, so the native menu was never opened; a return of -1 alone
    // could also mean a dismissed menu.
    EXPECT_EQ(desktop().menu_picks.size(), 1u);
}

TEST_F(PopupMenuTest, TheClipboardHoldsOnlyTheLastText)
{
    clipboard::set("first");
    clipboard::set("Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(desktop().clipboard, "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(desktop().clipboard_writes, 2);
}

TEST_F(PopupMenuTest, TheFolderDialogReturnsTheChosenFolderOrNothing)
{
    // The empty optional stands for a cancelled dialog, which the caller sees as an empty path.
    // The second call also shows that a null owner is accepted and passed on.
    desktop().folder_answers = {std::string("/opt/hosts/Plug-ins"), std::nullopt};
    const file_path chosen = file_browser::folder_select_dialog(&win, "Select", file_path("/opt"));
    EXPECT_EQ(chosen.to_string(), file_path("/opt/hosts/Plug-ins").to_string());
    EXPECT_TRUE(file_browser::folder_select_dialog(nullptr, "Select", file_path()).to_string().empty());
    ASSERT_EQ(desktop().folders_asked.size(), 2u);
    EXPECT_EQ(desktop().folders_asked[0].owner, &win);
    EXPECT_EQ(desktop().folders_asked[0].title, "Select");
    EXPECT_EQ(desktop().folders_asked[0].initial, file_path("/opt").to_string());
    EXPECT_EQ(desktop().folders_asked[1].owner, nullptr);
}

}  // namespace
}  // namespace qvsdk::ui
