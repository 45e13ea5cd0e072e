// Popup menus, the clipboard and the folder dialog of the test layer, with a
// scripted user on the shared desktop.

#include <algorithm>

#include "headless.h"
#include "qvsdk/ui/clipboard.h"
#include "qvsdk/ui/file_browser.h"
#include "qvsdk/utils/qv_assert.h"
#include "qvsdk/utils/qv_exception.h"

namespace qvsdk::ui {

bool native_popup_menu::platform::has(std::uint32_t id) const
{
    return std::any_of(items.begin(), items.end(), [id](const item& it) { return it.id == id; });
}

native_popup_menu::native_popup_menu() : self(std::make_unique<platform>()) {}

native_popup_menu::~native_popup_menu() = default;

void native_popup_menu::add_item(std::uint32_t id, std::uint32_t parent_id, std::string_view text)
{
    // Ids must be unique within the menu, because show matches a pick by id alone.
    QV_ASSERT(!self->has(id) && "menu item already exists");
    // An unknown parent puts the item on the top level, as the systems do.
    const std::uint32_t parent = self->has(parent_id) ? parent_id : no_parent;
    // The parent is looked up before this item is stored, so a parent has to be added before its
    // children.
    self->items.push_back({id, parent, std::string(text)});
}

int native_popup_menu::show(const native_window& owner, const _vec2<int>& position, bool screen)
{
    // An empty menu is not recorded and leaves the queued picks for the next menu.
    if (self->items.empty())
        return -1;
    headless::desktop& d = headless::the_desktop();
    d.menus_shown.push_back({&owner, position, screen, self->items});
    if (d.menu_picks.empty())
        return -1;
    const std::int32_t pick = d.menu_picks.front();
    d.menu_picks.pop_front();
    // A pick is used up even when it matches no item. With items 3 and 7, a pick of 7 returns 7
    // and a pick of 9 returns -1. The sign is tested first because -1 would otherwise turn into
    // the id 4294967295.
    return pick >= 0 && self->has(static_cast<std::uint32_t>(pick)) ? pick : -1;
}

void clipboard::set(std::string_view text)
{
    headless::desktop& d = headless::the_desktop();
    d.clipboard.assign(text);
    ++d.clipboard_writes;
}

}  // namespace qvsdk::ui

namespace qvsdk::file_browser {

file_path folder_select_dialog(ui::window* owner, std::string_view title, const file_path& initial)
{
    ui::headless::desktop& d = ui::headless::the_desktop();
    // The request is recorded before the failure check, so a test can also inspect a call that
    // threw.
    d.folders_asked.push_back({owner, std::string(title), initial.to_string()});
    if (d.folder_dialog_fails)
        throw qv_exception("unable to show the folder dialog");
    if (d.folder_answers.empty())
        return {};
    // An answer without a value gives the same empty path as an empty queue.
    const std::optional<std::string> answer = d.folder_answers.front();
    d.folder_answers.pop_front();
    return answer ? file_path(*answer) : file_path();
}

}  // namespace qvsdk::file_browser
