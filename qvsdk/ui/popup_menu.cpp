/*
 * Forwards a flat menu to the native_popup_menu it owns, which holds the items.
 */
#include "popup_menu.h"

#include "native_popup_menu.h"
#include "window.h"

namespace qvsdk::ui {

popup_menu::popup_menu() : native(std::make_unique<native_popup_menu>()) {}

popup_menu::~popup_menu() = default;

void popup_menu::add_item(std::uint32_t id, std::string_view text)
{
    // The native menu can nest items; passing no_parent keeps each one on the top level.
    native->add_item(id, native_popup_menu::no_parent, text);
}

int popup_menu::show(const window& owner, const _vec2<int>& position, bool screen) const
{
    return native->show(owner.get_native_window(), position, screen);
}

}  // namespace qvsdk::ui
