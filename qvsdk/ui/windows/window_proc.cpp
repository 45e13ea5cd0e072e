/*
 * Turns the messages of a toolkit window into toolkit events. window_proc finds the native_window
 * in the window's user data and its toolkit window in the platform state; if either is absent, the
 * message gets the system's default handling. Sizes are converted from pixels to units before they
 * are reported, while painting, timers, closing and input-method messages go to the code that
 * keeps their state. The pointer_inside flag links mouse moves, leaving and the cursor, and
 * resize_border_hit gives borderless windows their resize edges.
 */
#include "windows_platform.h"
#include <windowsx.h>
#include <wtsapi32.h>

#include <cmath>

#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/window.h"

namespace qvsdk::ui {

namespace {

native_window* native_of(HWND window)
{
    return reinterpret_cast<native_window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

std::uint64_t button_of(UINT message)
{
    switch (message) {
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        return 2;
    // The left button, for its down, up and double-click messages alike.
    default:
        return 0;
    }
}

void min_max_info(native_window::platform& p, MINMAXINFO& info)
{
    const RECT f = p.frame();
    const int frame_x = f.right - f.left;
    const int frame_y = f.bottom - f.top;
    // Each sum to units and back, rounding both times, as the toolkit sees it.
    const auto round_trip_x = [&p](int pixels) { return p.to_pixels_x(p.to_units_x(pixels)); };
    const auto round_trip_y = [&p](int pixels) { return p.to_pixels_y(p.to_units_y(pixels)); };
    info.ptMinTrackSize.x = round_trip_x(p.min_size.x + frame_x);
    info.ptMinTrackSize.y = round_trip_y(p.min_size.y + frame_y);
    info.ptMaxTrackSize.x = round_trip_x(p.max_size.x + frame_x);
    info.ptMaxTrackSize.y = round_trip_y(p.max_size.y + frame_y);
}

}  // namespace

// Takes screen coordinates. Corners are tested before edges, since a point in a corner lies on two
// edges. For a window from 100 to 900 with a border of 8, right is 792: an offset of 3 hits the
// left edge, 795 the right one, and 792 is still client area.
LRESULT resize_border_hit(const RECT& r, POINT pointer, int border)
{
    const int dx = pointer.x - r.left;
    const int dy = pointer.y - r.top;
    const int right = r.right - border - r.left;
    const int bottom = r.bottom - border - r.top;
    if (dx < border && dy < border)
        return HTTOPLEFT;
    if (dx > right && dy < border)
        return HTTOPRIGHT;
    if (dx > right && dy > bottom)
        return HTBOTTOMRIGHT;
    if (dx < border)
        return dy > bottom ? HTBOTTOMLEFT : HTLEFT;
    if (dy < border)
        return HTTOP;
    if (dx > right)
        return HTRIGHT;
    if (dy > bottom)
        return HTBOTTOM;
    return HTCLIENT;
}

LRESULT CALLBACK window_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam)
{
    native_window* native = native_of(handle);
    // CreateWindowExW sends messages before create has stored the object, and DestroyWindow sends
    // some after the destructor has cleared it. Creation fails if the early ones do not get their
    // default answers.
    if (native == nullptr)
        return DefWindowProcW(handle, message, wparam, lparam);
    native_window::platform& p = native->get_platform();
    window* owner = p.owner;
    if (owner == nullptr)
        return DefWindowProcW(handle, message, wparam, lparam);

    const auto fire = [owner](event_type type, std::uint64_t value) {
        owner->process_event(type, value);
        return LRESULT{0};
    };

    switch (message) {
    case WM_SIZE: {
        if (handle != p.handle())
            return 0;
        // Sets just the flag, so the rectangles from before maximizing are kept.
        if (wparam == SIZE_MAXIMIZED)
            p.maximized = true;
        else if (wparam == SIZE_RESTORED)
            p.update_unmaximized_rect(false);
        const int width = LOWORD(lparam);
        const int height = HIWORD(lparam);
        // The drawer takes pixels and is resized before the event, so a handler that draws finds
        // the new size. The event carries units: 1200 x 900 pixels at 144 dpi are reported as 800
        // x 600.
        if (drawer* d = owner->get_drawer())
            d->get_native().resize({width, height});
        return fire(event_type::resized, pack_event_pair(p.to_units_x(width), p.to_units_y(height)));
    }
    case WM_SETFOCUS:
        return fire(event_type::focus_gained, 0);
    case WM_KILLFOCUS:
        return fire(event_type::focus_lost, 0);
    case WM_PAINT: {
        RECT dirty;
        if (GetUpdateRect(handle, &dirty, FALSE)) {
            paint_client(handle, p, *owner, dirty);
            // Any part still invalid would make the system send WM_PAINT again and again.
            ValidateRect(handle, &dirty);
        }
        return 0;
    }
    case WM_MOVE:
    case WM_COMMAND:
        return 0;
    case WM_CLOSE:
        // Not passed on, because the default handling would destroy the window, whose handle made
        // still owns; close hides it instead.
        p.close(false);
        return 1;
    case WM_SETCURSOR:
        // With the pointer inside, the default handling would put back the arrow of the window
        // class over a cursor the toolkit has set.
        if (!p.pointer_inside)
            DefWindowProcW(handle, message, wparam, lparam);
        return 0;
    case WM_GETMINMAXINFO:
        min_max_info(p, *reinterpret_cast<MINMAXINFO*>(lparam));
        if (IsZoomed(handle))
            p.update_unmaximized_rect(false);
        return 0;
    case WM_INPUTLANGCHANGE:
        if (native_ime::platform* input = ime_of(*native))
            input->input_language_changed();
        return 0;
    case WM_NCHITTEST: {
        // The border is kept in units: 8 at 144 dpi make 12 pixels.
        const int border = MulDiv(p.resize_border, p.dpi_x, 96);
        if (!p.has_resize_border || border == 0)
            return DefWindowProcW(handle, message, wparam, lparam);
        RECT r;
        GetWindowRect(handle, &r);
        // The signed macros matter on monitors left of or above the primary one, where an x of
        // -100 read as an unsigned word would be 65436.
        return resize_border_hit(r, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, border);
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        owner->process_event(event_type::key_down, wparam);
        // The key code goes in the low half and the message's flags in the high half: key 0x41
        // with flags 0x001E0001 gives 0x001E000100000041. This event follows the plain key_down.
        return fire(event_type::key_down_raw,
                    (wparam & 0xFFFFFFFFu) | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(lparam)) << 32));
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return fire(event_type::key_up, wparam);
    case WM_CHAR:
        // One UTF-16 unit per event; a character beyond the basic plane arrives as two.
        return fire(event_type::key_char, wparam & 0xFFFFu);
    case WM_IME_STARTCOMPOSITION:
        if (native_ime::platform* input = ime_of(*native))
            input->start();
        return 0;
    case WM_IME_ENDCOMPOSITION:
        if (native_ime::platform* input = ime_of(*native))
            input->end(wparam);
        return 0;
    case WM_IME_COMPOSITION:
        if (native_ime::platform* input = ime_of(*native))
            input->composition(lparam);
        return 0;
    case WM_IME_SETCONTEXT:
        // The toolkit draws the composition itself.
        return DefWindowProcW(handle, message, wparam, lparam & ~static_cast<LPARAM>(ISC_SHOWUICOMPOSITIONWINDOW));
    case WM_TIMER:
        p.process_timer_event(static_cast<std::uint32_t>(wparam));
        return 0;
    case WM_MOUSEMOVE:
        if (p.pointer_inside)
            return fire(event_type::mouse_move, 0);
        {
            // The system reports leaving once per request, so tracking is requested anew on the
            // first move after the pointer enters. That first move sends no mouse_move event.
            p.pointer_inside = true;
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof track;
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = handle;
            track.dwHoverTime = HOVER_DEFAULT;
            TrackMouseEvent(&track);
        }
        return 1;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
        return fire(event_type::mouse_down, button_of(message));
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
        return fire(event_type::mouse_up, button_of(message));
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        // The class asks for double clicks, so this message replaces the second button-down. If
        // the toolkit window does not take double clicks, it is reported as an ordinary press and
        // no click is lost.
        return fire(owner->verify_event(event_type::mouse_double_click) ? event_type::mouse_double_click
                                                                        : event_type::mouse_down,
                    button_of(message));
    case WM_MOUSEWHEEL:
        // One standard wheel notch of 120 becomes 60; the sign gives the direction.
        return fire(event_type::mouse_wheel,
                    pack_event_double(static_cast<double>(GET_WHEEL_DELTA_WPARAM(wparam)) * 0.5));
    case WM_MOUSELEAVE:
        // Makes the next move request tracking again.
        p.pointer_inside = false;
        return fire(event_type::mouse_leave, 0);
    case WM_WTSSESSION_CHANGE:
        // These arrive because create registered the window for session notifications; session
        // changes other than lock and unlock are ignored.
        if (wparam == WTS_SESSION_LOCK)
            return fire(event_type::session_lock, 0);
        if (wparam == WTS_SESSION_UNLOCK)
            return fire(event_type::session_unlock, 0);
        return 0;
    case WM_USER:
        owner->on_user_message(static_cast<std::uint32_t>(lparam));
        return 0;
    default:
        return DefWindowProcW(handle, message, wparam, lparam);
    }
}

}  // namespace qvsdk::ui
