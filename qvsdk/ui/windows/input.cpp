// The Windows bodies of the pointer and key facades, the cursors and the
// screen's resolution.

#include <array>

#include "qvsdk/ui/keyboard.h"
#include "qvsdk/ui/mouse.h"
#include "qvsdk/ui/widget.h"
#include "qvsdk/ui/window.h"
#include "windows_platform.h"

namespace qvsdk::ui {

namespace {

// System cursors are shared: loaded once, never destroyed. 7 is the same
// diagonal as 4.
const std::array<HCURSOR, 9>& load_cursor_handles()
{
    static const std::array<HCURSOR, 9> handles = [] {
        const auto system = [](LPWSTR id) { return LoadCursorW(nullptr, id); };
        return std::array<HCURSOR, 9>{system(IDC_ARROW),    system(IDC_CROSS),  system(IDC_SIZEWE),
                                      system(IDC_SIZENS),   system(IDC_SIZENWSE), system(IDC_IBEAM),
                                      system(IDC_HAND),     system(IDC_SIZENWSE), system(IDC_SIZENESW)};
    }();
    return handles;
}

int virtual_key(keyboard::key which)
{
    switch (which) {
    case keyboard::control:
        return VK_CONTROL;
    case keyboard::left_control:
        return VK_LCONTROL;
    case keyboard::right_control:
        return VK_RCONTROL;
    case keyboard::shift:
        return VK_SHIFT;
    case keyboard::left_shift:
        return VK_LSHIFT;
    case keyboard::right_shift:
        return VK_RSHIFT;
    case keyboard::alt:
        return VK_MENU;
    case keyboard::left_alt:
        return VK_LMENU;
    case keyboard::right_alt:
        return VK_RMENU;
    case keyboard::command:
        return VK_LWIN;
    case keyboard::left_command:
        return VK_LWIN;
    case keyboard::right_command:
        return VK_RWIN;
    case keyboard::space:
        return VK_SPACE;
    case keyboard::tab:
        return VK_TAB;
    default:
        return static_cast<int>(which);
    }
}

}  // namespace

_vec2<int> screen_dpi()
{
    const screen_dc screen;
    return {GetDeviceCaps(screen.get(), LOGPIXELSX), GetDeviceCaps(screen.get(), LOGPIXELSY)};
}

_vec2<int> get_dpi()
{
    return screen_dpi();
}

// On the screen in units of the resolution mouse::get_position measured
// first; in a client area in units of its window, which may be drawn at a
// lower resolution to fit the screen.
_vec2<int> get_pointer_position(const window* client_area_of)
{
    POINT p{};
    GetCursorPos(&p);
    _vec2<int> dpi = mouse::screenDpi;
    if (client_area_of != nullptr) {
        const native_window& native = client_area_of->get_native_window();
        ScreenToClient(native.get_platform().handle(), &p);
        dpi = native.get_dpi();
    }
    return {static_cast<int>(p.x) * 96 / dpi.x, static_cast<int>(p.y) * 96 / dpi.y};
}

void mouse::set_cursor(cursor shape)
{
    const auto index = static_cast<std::size_t>(shape);
    if (index < load_cursor_handles().size())
        SetCursor(load_cursor_handles()[index]);
}

bool mouse::is_button_down(const button& which)
{
    const int key = which == left ? VK_LBUTTON : which == middle ? VK_MBUTTON : VK_RBUTTON;
    return GetAsyncKeyState(key) < 0;
}

// Shift is either Shift key, each asked for itself.
bool keyboard::is_key_down(key which)
{
    if (which == shift)
        return GetKeyState(VK_LSHIFT) < 0 || GetKeyState(VK_RSHIFT) < 0;
    return GetKeyState(virtual_key(which)) < 0;
}

}  // namespace qvsdk::ui
