// The macOS bodies of the mouse and keyboard facades: pointer position,
// cursor, the screen's dots per inch and key state.

#include "cg_event_source.h"
#include "cocoa_platform.h"
#include "macos_key_codes.h"
#include "qvsdk/ui/keyboard.h"
#include "qvsdk/ui/mouse.h"
#include "qvsdk/ui/widget.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/utils/macos/autorelease_pool.h"

namespace qvsdk::ui {

_vec2<int> get_dpi()
{
    autorelease_pool pool;
    if (NSApp == nil)
        return {72, 72};
    // The resolution AppKit reports for a window.
    NSWindow* probe = [[[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, 1, 1)
                                                   styleMask:NSBorderlessWindowMask
                                                     backing:NSBackingStoreBuffered
                                                       defer:YES] autorelease];
    [probe setReleasedWhenClosed:NO];
    NSValue* resolution = [[probe deviceDescription] objectForKey:NSDeviceResolution];
    if (resolution == nil)
        return {72, 72};
    const NSSize dpi = [resolution sizeValue];
    return {static_cast<int>(dpi.width), static_cast<int>(dpi.height)};
}

_vec2<int> get_pointer_position(const window* client_area_of)
{
    const NSPoint at = [NSEvent mouseLocation];
    _vec2<int> p{static_cast<int>(at.x), cocoa::first_screen_height() - static_cast<int>(at.y)};
    if (client_area_of != nullptr) {
        const ivec4 client = client_area_of->get_client_rect();
        p.x -= client.x;
        p.y -= client.y;
    }
    return p;
}

void mouse::set_cursor(cursor shape)
{
    // A process without an application (a host with no display) shows none.
    if (NSApp == nil)
        return;
    autorelease_pool pool;
    NSCursor* chosen = nil;
    switch (shape) {
    case cursor::arrow:
        chosen = [NSCursor arrowCursor];
        break;
    case cursor::cross:
        chosen = [NSCursor closedHandCursor];
        break;
    case cursor::size_left_right:
        chosen = [NSCursor resizeLeftRightCursor];
        break;
    case cursor::size_up_down:
        chosen = [NSCursor resizeUpDownCursor];
        break;
    case cursor::ibeam:
        chosen = [NSCursor IBeamCursor];
        break;
    case cursor::hand:
        chosen = [NSCursor pointingHandCursor];
        break;
    default:
        break;
    }
    [chosen set];
}

bool mouse::is_button_down(const button&)
{
    return false;
}

namespace {

bool held(CGKeyCode code)
{
    return CGEventSourceKeyState(kCGEventSourceStateCombinedSessionState, code);
}

}  // namespace

bool keyboard::is_key_down(key which)
{
    switch (which) {
    case control:
        return held(cocoa::key_control);
    case left_control:
        return held(cocoa::key_control) && !held(cocoa::key_right_control);
    case right_control:
        return held(cocoa::key_right_control);
    case shift:
        return held(cocoa::key_shift);
    case left_shift:
        return held(cocoa::key_shift) && !held(cocoa::key_right_shift);
    case right_shift:
        return held(cocoa::key_right_shift);
    case alt:
    case left_alt:
    case right_alt:
        return held(cocoa::key_option);
    case command:
    case left_command:
    case right_command:
        return held(cocoa::key_command);
    case space:
        return held(cocoa::key_space);
    case tab:
        return held(cocoa::key_tab);
    default:
        return held(static_cast<CGKeyCode>(static_cast<std::uint32_t>(which) & 0xFFFFu));
    }
}

}  // namespace qvsdk::ui
