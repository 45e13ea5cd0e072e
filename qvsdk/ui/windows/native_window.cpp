/*
 * Drives one Win32 window for the toolkit: either created here and destroyed with its object, or
 * made elsewhere and wrapped. The toolkit measures in units and the system in pixels, so
 * rectangles are converted with dpi_x and dpi_y, which create and wrap set before they convert
 * anything. create stores the object in the window's user data, where window_proc finds it and
 * hands back timers, close requests and size changes. A modal window runs a nested message loop
 * until end_modal or close clears the modal flag. Both of these hide the window rather than
 * destroy it, so it can be shown again.
 */
#include "windows_platform.h"
#include <wtsapi32.h>

#include <algorithm>

#include "qvsdk/ui/window.h"
#include "qvsdk/utils/qv_exception.h"
#include "qvsdk/utils/strings.h"

namespace qvsdk::ui {

namespace {

// Work area of the monitor nearest to the window, in pixels.
RECT work_area_of(HWND window)
{
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless cbSize is set first; on failure the zeroed structure yields an
    // empty rectangle.
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

}  // namespace

native_window::platform::platform(native_window& outer) : outer(outer), drop_target(outer) {}

HWND native_window::platform::owner_window() const
{
    const HWND window = handle();
    // A wrapped window reports no owner, so show_modal, end_modal and close never enable or
    // disable a window belonging to the host, and center_window falls back to the primary screen.
    if (window == nullptr || wrapped != nullptr)
        return nullptr;
    const HWND found = GetWindow(window, GW_OWNER);
    return found == GetDesktopWindow() ? nullptr : found;
}

// Called before this window is hidden or destroyed. Were the owner still disabled at that moment,
// the system could not activate it and would bring some other window, perhaps another program's,
// to the front.
void native_window::platform::enable_owner() const
{
    if (const HWND found = owner_window()) {
        EnableWindow(found, TRUE);
        SetFocus(found);
    }
}

// Adjusting an empty rectangle leaves just the frame, with left and top negative. A frame of 8
// pixels at the sides and bottom and 31 at the top gives {-8, -31, 8, 8}, so the window is 16
// wider and 39 higher than its client area.
RECT native_window::platform::frame() const
{
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, style, FALSE, ex_style);
    return r;
}

// Shrinks the resolution, not the size in units. Example: 1000 x 800 units at 144 dpi need 1500 x
// 1200 pixels; with room for 1600 x 1000 the height is tighter, so the dpi becomes 144 * 1000 /
// 1200 = 120 and the client area 1250 x 1000 pixels. With an empty size, no monitor data or enough
// room, the dpi stays as it was.
void native_window::platform::fit_to_work_area(const _vec2<int>& size, POINT where)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (size.x <= 0 || size.y <= 0 || !GetMonitorInfoW(MonitorFromPoint(where, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT f = frame();
    // 64-bit values, because the cross products and the dpi scaling below multiply pixel counts
    // that could overflow an int.
    const long long room_x = (monitor.rcWork.right - monitor.rcWork.left) - (f.right - f.left);
    const long long room_y = (monitor.rcWork.bottom - monitor.rcWork.top) - (f.bottom - f.top);
    const long long need_x = to_pixels_x(size.x);
    const long long need_y = to_pixels_y(size.y);
    if (room_x <= 0 || room_y <= 0 || (need_x <= room_x && need_y <= room_y))
        return;
    // One factor for both axes keeps the window's proportions.
    const bool x_tighter = room_x * need_y < room_y * need_x;
    const long long room = x_tighter ? room_x : room_y;
    const long long need = x_tighter ? need_x : need_y;
    // Never below 1: to_units_x and to_units_y divide by these values.
    dpi_x = std::max(1, static_cast<int>(dpi_x * room / need));
    dpi_y = std::max(1, static_cast<int>(dpi_y * room / need));
    // Rounding to pixels may still add one.
    while ((to_pixels_x(size.x) > room_x || to_pixels_y(size.y) > room_y) && dpi_x > 1 && dpi_y > 1) {
        --dpi_x;
        --dpi_y;
    }
}

native_window::native_window() : self(std::make_unique<platform>(*this)) {}

native_window::~native_window()
{
    // Revoked while the window still exists, since the reset below destroys it.
    self->drop_target.revoke();
    if (const HWND window = self->made.get()) {
        // Nothing reaches this object once it starts to go.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        // The session registration refers to a live window, so it has to go before the window
        // does.
        if (self->session_registered)
            WTSUnRegisterSessionNotification(window);
        self->session_registered = false;
        self->enable_owner();
        // DestroyWindow sends its last messages from inside this call; with the user data already
        // cleared, window_proc passes them to the system's default handling.
        self->made.reset();
    }
    // A wrapped window belongs to whoever made it: it is never destroyed here.
    self->wrapped = nullptr;
}

// The width and height of rect are those of the client area, while x and y place the outer corner
// of the framed window. Without a parent the window has no owner.
void native_window::create(native_window* parent, window* owner, const ivec4& rect, std::uint16_t style)
{
    self->owner = owner;
    // Styles and resolution come first: frame, fit_to_work_area and the conversions below all read
    // them.
    window_styles(style, self->style, self->ex_style, self->has_resize_border);

    const _vec2<int> dpi = screen_dpi();
    self->dpi_x = dpi.x;
    self->dpi_y = dpi.y;
    // The point is converted at the full screen resolution, before the call may lower the dpi; the
    // conversions after it use the lowered one.
    self->fit_to_work_area({rect.width, rect.height}, POINT{self->to_pixels_x(rect.x), self->to_pixels_y(rect.y)});

    RECT outer{0, 0, self->to_pixels_x(rect.width), self->to_pixels_y(rect.height)};
    AdjustWindowRectEx(&outer, self->style, FALSE, self->ex_style);
    const HWND owner_handle = parent != nullptr ? parent->self->handle() : nullptr;
    // The styles lack WS_VISIBLE, so the window stays hidden until it is shown. Messages sent
    // during this call find no user data yet and get default handling.
    const HWND created = CreateWindowExW(self->ex_style, window_class_name(), L"", self->style,
                                         self->to_pixels_x(rect.x), self->to_pixels_y(rect.y),
                                         outer.right - outer.left, outer.bottom - outer.top, owner_handle, nullptr,
                                         GetModuleHandleW(nullptr), nullptr);
    if (created == nullptr)
        throw qv_exception("unable to create a window");
    self->made = owned_window(created);

    // From here on window_proc reaches this object. The handle is already in made, so handle()
    // gives the right window to the first message that arrives.
    SetWindowLongPtrW(created, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The result is kept because the destructor may undo only a registration that succeeded.
    self->session_registered = WTSRegisterSessionNotification(created, NOTIFY_FOR_THIS_SESSION) != FALSE;
    self->drop_target.register_for(created);

    // Starting values, so that the unmaximized rectangles describe this window even if it is
    // maximized before any normal resize.
    self->unmaximized_client_rect = get_client_rect();
    self->unmaximized_rect = get_rect();
}

// Records the handle without touching the window's user data or procedure, so its messages are not
// routed to this object from here. The resolution is the screen's, with no fitting to the work
// area.
void native_window::wrap(void* foreign, window* owner)
{
    self->owner = owner;
    self->wrapped = static_cast<HWND>(foreign);
    const _vec2<int> dpi = screen_dpi();
    self->dpi_x = dpi.x;
    self->dpi_y = dpi.y;
}

void native_window::set_title(std::string_view text)
{
    // The title of a wrapped window stays as its maker set it.
    if (self->made.get() != nullptr)
        SetWindowTextW(self->made.get(), utf8_to_wstring(text).c_str());
}

// As in create, x and y are the outer corner but width and height the client area. get_rect
// returns the outer size, so its result passed back here would grow the window by its frame.
void native_window::set_rect(const ivec4& rect)
{
    RECT outer{0, 0, self->to_pixels_x(rect.width), self->to_pixels_y(rect.height)};
    AdjustWindowRectEx(&outer, self->style, FALSE, self->ex_style);
    // Cleared before the window moves, so that update_unmaximized_rect records the new rectangle
    // on the WM_SIZE this causes instead of treating it as a change of state.
    self->maximized = false;
    const int left = self->to_pixels_x(rect.x);
    const int top = self->to_pixels_y(rect.y);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    const HWND handle = self->handle();
    // A hidden window is placed with SetWindowPos instead, because SW_SHOWNORMAL in the placement
    // would make it visible.
    if (IsZoomed(handle) != FALSE && IsWindowVisible(handle) != FALSE) {
        // A placed window is a normal one: moving a maximized window would
        // leave it maximized, and restore would take it back to the old place.
        // The normal position is in workspace coordinates, which are offset
        // from the screen's by the room the taskbar takes on the monitor.
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        if (GetWindowPlacement(handle, &placement) != FALSE) {
            POINT shift{0, 0};
            // Tool windows are the exception: their placement is in screen coordinates, so the
            // shift stays zero.
            if ((self->ex_style & WS_EX_TOOLWINDOW) == 0) {
                const RECT target{left, top, left + width, top + height};
                MONITORINFO monitor{};
                monitor.cbSize = sizeof monitor;
                GetMonitorInfoW(MonitorFromRect(&target, MONITOR_DEFAULTTONEAREST), &monitor);
                // With a 40-pixel taskbar along the top of the monitor the shift is {0, 40}, and a
                // window wanted at screen y 100 gets a normal position of 60.
                shift = {monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top};
            }
            placement.flags = 0;
            placement.showCmd = SW_SHOWNORMAL;
            placement.rcNormalPosition = {left - shift.x, top - shift.y, left - shift.x + width,
                                          top - shift.y + height};
            if (SetWindowPlacement(handle, &placement) != FALSE)
                return;
        }
    }
    // Also the way out when the placement could not be read or set.
    SetWindowPos(handle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The size is converted as one difference, so it does not vary with the position. At 120 dpi,
// edges at 1 and 3 pixels become 1 and 2 units, a width of 1, while the 2-pixel width itself
// converts to 2.
ivec4 native_window::get_rect() const
{
    RECT r{};
    GetWindowRect(self->handle(), &r);
    return {self->to_units_x(r.left), self->to_units_y(r.top), self->to_units_x(r.right - r.left),
            self->to_units_y(r.bottom - r.top)};
}

// Worked out from the outer rectangle and the stored styles, in screen coordinates. The frame's
// left and top are negative, so subtracting them moves inwards: an outer left of 100 with a frame
// left of -8 gives 108.
ivec4 native_window::get_client_rect() const
{
    RECT r{};
    GetWindowRect(self->handle(), &r);
    const RECT f = self->frame();
    return {self->to_units_x(r.left - f.left), self->to_units_y(r.top - f.top),
            self->to_units_x((r.right - r.left) - (f.right - f.left)),
            self->to_units_y((r.bottom - r.top) - (f.bottom - f.top))};
}

ivec4 native_window::get_unmaximized_rect() const
{
    return self->unmaximized_rect;
}

ivec4 native_window::get_unmaximized_client_rect() const
{
    return self->unmaximized_client_rect;
}

void native_window::set_min_size(const _vec2<int>& size)
{
    // Stored in pixels at the present dpi, so a size given before create or wrap would be
    // converted at the initial 96. It is a client size: min_max_info adds the frame.
    self->min_size = {self->to_pixels_x(size.x), self->to_pixels_y(size.y)};
}

void native_window::set_max_size(const _vec2<int>& size)
{
    self->max_size = {self->to_pixels_x(size.x), self->to_pixels_y(size.y)};
}

void native_window::center_window()
{
    const ivec4 client = get_client_rect();
    const int width = self->to_pixels_x(client.width);
    const int height = self->to_pixels_y(client.height);

    const HWND owner = self->owner_window();
    // The window is centred on its owner, or on the primary screen when it has none.
    RECT reference{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner != nullptr)
        GetWindowRect(owner, &reference);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    const HMONITOR nearest = owner != nullptr ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                                              : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    GetMonitorInfoW(nearest, &monitor);
    const RECT work = monitor.rcWork;

    // Centres by the client size: an owner at 200 that is 1000 wide and a client area 600 wide
    // give 200 + (1000 - 600) / 2 = 400. The framed size matters just for the limits below.
    int left = reference.left + ((reference.right - reference.left) - width) / 2;
    int top = reference.top + ((reference.bottom - reference.top) - height) / 2;
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, self->style, FALSE, self->ex_style);
    const int outer_width = outer.right - outer.left;
    const int outer_height = outer.bottom - outer.top;
    if (left + outer_width > work.right)
        left = work.right - outer_width;
    if (top + outer_height > work.bottom)
        top = work.bottom - outer_height;
    // Left and top are checked last so that they win: a window larger than the work area keeps its
    // caption reachable and runs over at the right and bottom.
    if (left < work.left)
        left = work.left + 1;
    if (top < work.top)
        top = work.top + 1;
    SetWindowPos(self->handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void native_window::force_in_screen()
{
    RECT r{};
    GetWindowRect(self->handle(), &r);
    const RECT work = work_area_of(self->handle());
    // In a work area from 0 to 1920, a window 400 wide at 1800 moves to 1520. One 2000 wide would
    // get -80 here, and the maximum below brings it back to 0.
    int left = std::min<int>(r.left, work.right - (r.right - r.left));
    int top = std::min<int>(r.top, work.bottom - (r.bottom - r.top));
    left = std::max<int>(left, work.left);
    top = std::max<int>(top, work.top);
    SetWindowPos(self->handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

ivec4 native_window::get_screen_area() const
{
    const RECT work = work_area_of(self->handle());
    return {self->to_units_x(work.left), self->to_units_y(work.top), self->to_units_x(work.right - work.left),
            self->to_units_y(work.bottom - work.top)};
}

void native_window::maximize()
{
    ShowWindow(self->handle(), SW_MAXIMIZE);
}

void native_window::restore()
{
    ShowWindow(self->handle(), SW_RESTORE);
}

bool native_window::is_maximized() const
{
    return IsZoomed(self->handle()) != FALSE;
}

void native_window::platform::update_unmaximized_rect(bool now_maximized)
{
    // A change of state updates the flag and keeps the old rectangles, as the window may still be
    // in transition. After maximizing, the first call with false clears the flag and the next one
    // records.
    if (now_maximized || now_maximized != maximized) {
        maximized = now_maximized;
        return;
    }
    unmaximized_client_rect = outer.get_client_rect();
    ivec4 rect = outer.get_rect();
    rect.width = std::max(rect.width, to_units_x(min_size.x));
    rect.height = std::max(rect.height, to_units_y(min_size.y));
    unmaximized_rect = rect;
}

// Toolkit areas are units; the system's are pixels: rounded outwards.
void native_window::update_rect(const ivec4& area)
{
    if (self->made.get() == nullptr)
        return;
    RECT r{MulDiv(area.x, self->dpi_x, 96) - 1, MulDiv(area.y, self->dpi_y, 96) - 1,
           MulDiv(area.width, self->dpi_x, 96) + 1, MulDiv(area.height, self->dpi_y, 96) + 1};
    InvalidateRect(self->made.get(), &r, FALSE);
}

void native_window::flush_updates()
{
    // UpdateWindow sends WM_PAINT straight to window_proc if part of the window is invalid, so
    // painting is finished when this returns.
    if (self->made.get() != nullptr)
        UpdateWindow(self->made.get());
}

void native_window::show(bool visible)
{
    // Set before ShowWindow, which sends messages before it returns; a handler that asks is_shown
    // then gets the new state.
    self->shown = visible;
    ShowWindow(self->handle(), visible ? SW_SHOW : SW_HIDE);
}

void native_window::show_no_focus()
{
    self->shown = true;
    ShowWindow(self->handle(), SW_SHOWNOACTIVATE);
    UpdateWindow(self->handle());
}

bool native_window::is_shown() const
{
    return self->shown;
}

bool native_window::has_focus() const
{
    // Without the null check, a missing window would count as focused whenever GetFocus returns
    // null.
    return self->handle() != nullptr && GetFocus() == self->handle();
}

void native_window::set_to_front() const
{
    SetWindowPos(self->handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void native_window::set_opacity(float alpha)
{
    const HWND window = self->handle();
    // The layered style must be present before the attributes can be set.
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    // Adding 0.5 rounds to nearest: an alpha of 0.5 gives 127.5 + 0.5 = 128.
    SetLayeredWindowAttributes(window, 0, static_cast<BYTE>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f),
                               LWA_ALPHA);
}

// The toolkit's show_modal fires shown and hidden around this loop; the loop
// fires neither.
void native_window::show_modal(bool)
{
    const HWND window = self->handle();
    // Disabling the owner is what makes the window modal; end_modal and close enable it again.
    if (const HWND owner = self->owner_window())
        EnableWindow(owner, FALSE);
    if (!IsWindowVisible(window)) {
        self->shown = true;
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
    }
    self->modal = true;

    while (self->modal) {
        // Sleeps until something new arrives. Messages already seen in the queue do not wake it,
        // so the inner loop has to drain the queue before the next wait.
        WaitMessage();
        MSG message;
        // The flag is looked at before each message is taken, so that no
        // message meant for the host is lost when the loop ends.
        while (self->modal && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // While an input method is composing, WM_KEYDOWN does not carry the real key.
            // ImmGetVirtualKey can still recover it, but only before TranslateMessage runs.
            if (message.message == WM_KEYDOWN && self->owner != nullptr && self->owner->get_ime() != nullptr) {
                native_ime::platform& input = self->owner->get_ime()->get_native().get_platform();
                if (input.composing) {
                    input.last_key = ImmGetVirtualKey(message.hwnd);
                    input.last_char = static_cast<wchar_t>(
                        MapVirtualKeyW(static_cast<UINT>(input.last_key), MAPVK_VK_TO_CHAR));
                }
            }
            TranslateMessage(&message);
            // Handlers run inside this call, and end_modal or close called from one of them clears
            // the flag that both loops test.
            DispatchMessageW(&message);
        }
    }
}

void native_window::end_modal()
{
    self->modal = false;
    self->enable_owner();
    if (IsWindowVisible(self->handle()))
        ShowWindow(self->handle(), SW_HIDE);
    self->shown = false;
}

void native_window::platform::close(bool forced)
{
    // A true result from check_close keeps the window open; a forced close does not ask.
    if (!forced && owner != nullptr && owner->check_close())
        return;
    modal = false;
    enable_owner();
    if (IsWindowVisible(handle()))
        ShowWindow(handle(), SW_HIDE);
    shown = false;
}

bool native_window::is_modal() const
{
    return self->modal;
}

_vec2<int> native_window::get_dpi() const
{
    // May be lower than the screen's resolution if create had to fit the window to the work area.
    return {self->dpi_x, self->dpi_y};
}

void native_window::capture_mouse()
{
    SetCapture(self->handle());
}

void native_window::release_mouse()
{
    ReleaseCapture();
}

void native_window::set_timer_event(widget& target, std::uint32_t id, std::uint32_t milliseconds, bool once)
{
    // A timer already running for this widget and id is left alone, old interval included; unset
    // it first to change the interval.
    if (has_timer_event(target, id))
        return;
    // Toolkit ids may repeat between widgets, while the system needs one id per timer of the
    // window. The counter starts at 1, far from the two reserved ids at the top of the range.
    const std::uint32_t system_id = ++self->timer_counter;
    self->timers[system_id] = platform::user_timer{&target, id, once};
    SetTimer(self->handle(), system_id, milliseconds, nullptr);
}

bool native_window::has_timer_event(const widget& target, std::uint32_t id) const
{
    return std::any_of(self->timers.begin(), self->timers.end(), [&](const auto& entry) {
        return entry.second.target == &target && entry.second.id == id;
    });
}

void native_window::unset_timer_event(widget& target, std::uint32_t id)
{
    const auto found = std::find_if(self->timers.begin(), self->timers.end(), [&](const auto& entry) {
        return entry.second.target == &target && entry.second.id == id;
    });
    if (found == self->timers.end())
        return;
    KillTimer(self->handle(), found->first);
    self->timers.erase(found);
}

void native_window::set_tooltip_timer()
{
    // Setting a timer whose id is in use replaces it, so a repeated call starts the 100
    // milliseconds afresh instead of adding a second timer.
    SetTimer(self->handle(), platform::tooltip_timer_id, 100, nullptr);
}

void native_window::set_animation_timer()
{
    SetTimer(self->handle(), platform::animation_timer_id, 25, nullptr);
}

void native_window::unset_animation_timer()
{
    KillTimer(self->handle(), platform::animation_timer_id);
}

void native_window::platform::process_timer_event(std::uint32_t id)
{
    if (id == tooltip_timer_id) {
        owner->process_tooltip_timer();
        return;
    }
    if (id == animation_timer_id) {
        // The toolkit stops the ticker itself once nothing is left animating.
        owner->process_animation_timer();
        return;
    }
    // KillTimer does not remove a WM_TIMER already in the queue, so an id may arrive after its
    // entry is gone; it is ignored.
    const auto found = timers.find(id);
    if (found == timers.end())
        return;
    // Copied out because erasing the entry below invalidates the iterator.
    widget* target = found->second.target;
    const std::uint32_t user_id = found->second.id;
    // A one-shot timer is removed before its handler runs. The handler can then set the same timer
    // again, which set_timer_event would ignore if the entry were still there.
    if (found->second.once) {
        KillTimer(handle(), id);
        timers.erase(found);
    }
    owner->process_timer(target, user_id);
}

}  // namespace qvsdk::ui
