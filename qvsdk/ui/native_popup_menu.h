#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "qvsdk/utils/vector_math.h"

namespace qvsdk::ui {

class native_window;

// The platform half of popup_menu: a context menu of text items, each with a
// toolkit id, shown at a point until the user picks an item or dismisses it.
// Ids are kept plus 1, so that id 0 works and 0 can stand for "nothing".
// User-interface thread only.
class native_popup_menu {
public:
    struct platform;

    // No parent: the item lands on the top level.
    static constexpr std::uint32_t no_parent = 0xFFFFFFFFu;

    native_popup_menu();
    ~native_popup_menu();
    native_popup_menu(const native_popup_menu&) = delete;
    native_popup_menu& operator=(const native_popup_menu&) = delete;

    // An item under the item parent_id (which gets a submenu), or on the top
    // level when that is no_parent or not in the menu. Adding an id twice is
    // a programming error.
    void add_item(std::uint32_t id, std::uint32_t parent_id, std::string_view text);
    // The id of the item picked, or -1 when the menu was dismissed or has no
    // items. With screen the position is on the screen, otherwise in the
    // window's client area.
    int show(const native_window& owner, const _vec2<int>& position, bool screen);

    platform& get_platform() { return *self; }

private:
    std::unique_ptr<platform> self;
};

}  // namespace qvsdk::ui
