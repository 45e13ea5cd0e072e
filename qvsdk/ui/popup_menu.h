#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "qvsdk/utils/vector_math.h"

namespace qvsdk::ui {

class native_popup_menu;
class window;

// A context menu of one level, forwarded to the native layer.
class popup_menu {
public:
    popup_menu();
    virtual ~popup_menu();
    popup_menu(const popup_menu&) = delete;
    popup_menu& operator=(const popup_menu&) = delete;

    // Adding an id twice is a programming error.
    void add_item(std::uint32_t id, std::string_view text);
    // Runs the menu at the position (on the screen when screen is set, the
    // installer's case) and returns the picked item's id, or -1 when the
    // user dismissed it or it has no items.
    int show(const window& owner, const _vec2<int>& position, bool screen) const;

private:
    std::unique_ptr<native_popup_menu> native;
};

}  // namespace qvsdk::ui
