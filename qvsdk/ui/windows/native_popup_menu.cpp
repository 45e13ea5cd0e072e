// The popup menu on Win32: a system pop-up menu tracked at a point of the
// screen, answering the chosen command. Commands are toolkit ids plus 1, so
// that 0 stays the answer for nothing chosen.

#include "qvsdk/ui/native_popup_menu.h"

#include <memory>
#include <type_traits>
#include <unordered_map>

#include "qvsdk/utils/qv_assert.h"
#include "qvsdk/utils/strings.h"
#include "windows_platform.h"

namespace qvsdk::ui {

namespace {

// A menu the layer made: destroyed with its holder, and with it every
// submenu attached to its items.
struct menu_deleter {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using owned_menu = std::unique_ptr<std::remove_pointer_t<HMENU>, menu_deleter>;

}  // namespace

struct native_popup_menu::platform {
    struct entry {
        std::int32_t command;
        // 0 for an item of the top level.
        std::int32_t parent_command;
        // Attached to the item (and owned through the root) once it has one.
        HMENU submenu;
        HMENU holder;
    };

    owned_menu root{CreatePopupMenu()};
    std::unordered_map<std::int32_t, entry> items{8};
};

native_popup_menu::native_popup_menu() : self(std::make_unique<platform>()) {}

native_popup_menu::~native_popup_menu() = default;

void native_popup_menu::add_item(std::uint32_t id, std::uint32_t parent_id, std::string_view text)
{
    const auto command = static_cast<std::int32_t>(id + 1);
    const auto parent_command = static_cast<std::int32_t>(parent_id + 1);
    QV_ASSERT(self->items.find(command) == self->items.end() && "menu item already exists");
    // Wide text, so that a licence in any language shows as written.
    const std::wstring caption = utf8_to_wstring(text);

    const auto parent = self->items.find(parent_command);
    if (parent_command == 0 || parent == self->items.end()) {
        if (AppendMenuW(self->root.get(), MF_STRING, static_cast<UINT_PTR>(command), caption.c_str()))
            self->items[command] = {command, 0, nullptr, self->root.get()};
        return;
    }
    platform::entry& owner = parent->second;
    bool attach = false;
    if (owner.submenu == nullptr) {
        owner.submenu = CreatePopupMenu();
        attach = owner.submenu != nullptr;
        if (!attach)
            return;
    }
    if (AppendMenuW(owner.submenu, MF_STRING, static_cast<UINT_PTR>(command), caption.c_str()))
        self->items[command] = {command, owner.command, nullptr, owner.submenu};
    if (attach) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_SUBMENU;
        info.hSubMenu = owner.submenu;
        if (!SetMenuItemInfoW(owner.holder, static_cast<UINT>(owner.command), FALSE, &info)) {
            DestroyMenu(owner.submenu);
            owner.submenu = nullptr;
        }
    }
}

int native_popup_menu::show(const native_window& owner, const _vec2<int>& position, bool screen)
{
    if (self->items.empty())
        return -1;
    const native_window::platform& window = owner.get_platform();
    // Screen positions are in the screen's units; a window drawn at a lower
    // resolution to fit the screen has units of its own.
    POINT at{window.to_pixels_x(position.x), window.to_pixels_y(position.y)};
    if (screen) {
        const _vec2<int> dpi = screen_dpi();
        at = POINT{MulDiv(position.x, dpi.x, 96), MulDiv(position.y, dpi.y, 96)};
    } else {
        ClientToScreen(window.handle(), &at);
    }
    // The menu closes on a click elsewhere only while its owner is in front.
    SetForegroundWindow(window.handle());
    const BOOL command = TrackPopupMenu(self->root.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN,
                                        at.x, at.y, 0, window.handle(), nullptr);
    return static_cast<int>(command) - 1;
}

}  // namespace qvsdk::ui
