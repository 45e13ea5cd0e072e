// The pointer and key bodies of the mouse and keyboard facades.

#include "headless.h"
#include "qvsdk/ui/keyboard.h"
#include "qvsdk/ui/mouse.h"
#include "qvsdk/ui/widget.h"
#include "qvsdk/ui/window.h"

namespace qvsdk::ui {

_vec2<int> get_dpi()
{
    return headless::the_desktop().dpi;
}

// The stored pointer is in screen coordinates, and null returns it unchanged. Otherwise the client
// area's origin is taken off: a pointer at (500, 300) over a client area at (480, 260) gives (20,
// 40).
_vec2<int> get_pointer_position(const window* client_area_of)
{
    _vec2<int> p = headless::the_desktop().pointer;
    if (client_area_of != nullptr) {
        const ivec4 client = client_area_of->get_client_rect();
        p.x -= client.x;
        p.y -= client.y;
    }
    return p;
}

void mouse::set_cursor(cursor shape)
{
    headless::desktop& d = headless::the_desktop();
    d.last_cursor = shape;
    ++d.cursor_calls;
}

bool mouse::is_button_down(const button&)
{
    return false;
}

bool keyboard::is_key_down(key which)
{
    const auto& keys = headless::the_desktop().keys;
    // A key that was never set has no entry and reads as up; the lookup adds none.
    const auto down = [&](std::int32_t k) {
        const auto found = keys.find(k);
        return found != keys.end() && found->second;
    };
    // A general modifier is down when it or either sided key is set. Asking for left_shift reaches
    // the default case and sees only its own entry.
    switch (which) {
    case shift:
        return down(shift) || down(left_shift) || down(right_shift);
    case control:
        return down(control) || down(left_control) || down(right_control);
    case alt:
        return down(alt) || down(left_alt) || down(right_alt);
    case command:
        return down(command) || down(left_command) || down(right_command);
    default:
        return down(which);
    }
}

}  // namespace qvsdk::ui
