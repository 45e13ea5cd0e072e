// Close, resize and focus notifications of a toolkit window.

#include "cocoa_platform.h"
#include "qvsdk/ui/event_type.h"
#include "qvsdk/ui/window.h"

using qvsdk::ui::event_type;

@implementation NativeWindowDelegate

- (qvsdk::ui::native_window*)nativeWindow
{
    return _nativeWindow;
}

- (void)setNativeWindow:(qvsdk::ui::native_window*)owner
{
    _nativeWindow = owner;
}

- (void)setFocusEvents
{
    NSNotificationCenter* center = [NSNotificationCenter defaultCenter];
    NSWindow* w = [self window];
    [center addObserver:self selector:@selector(windowDidResignKey:) name:NSWindowDidResignMainNotification object:w];
    [center addObserver:self selector:@selector(windowDidResignKey:) name:NSWindowDidResignKeyNotification object:w];
    [center addObserver:self selector:@selector(windowDidBecomeKey:) name:NSWindowDidBecomeMainNotification object:w];
    [center addObserver:self selector:@selector(windowDidBecomeKey:) name:NSWindowDidBecomeKeyNotification object:w];
    [center addObserver:self selector:@selector(windowDidResize:) name:NSWindowDidResizeNotification object:w];
}

// The window decides first, as on Windows: a toolkit window with a close
// handler stays, and its handler does what the close box means there.
- (BOOL)windowShouldClose:(id)sender
{
    (void)sender;
    if (_nativeWindow == nullptr || _nativeWindow->get_platform().owner == nullptr)
        return YES;
    return _nativeWindow->get_platform().owner->check_close() ? NO : YES;
}

- (void)windowWillClose:(NSNotification*)notification
{
    (void)notification;
    if (_nativeWindow == nullptr)
        return;
    // The close button of a modal window ends its loop; the toolkit's modal
    // code stays what show_modal set.
    if ([NSApp modalWindow] == [self window] && _nativeWindow->is_modal())
        _nativeWindow->end_modal();
}

- (void)windowDidResize:(NSNotification*)notification
{
    (void)notification;
    if (_nativeWindow == nullptr)
        return;
    qvsdk::ui::native_window::platform& p = _nativeWindow->get_platform();
    p.update_unmaximized_rect();
    const qvsdk::ivec4 client = _nativeWindow->get_client_rect();
    const std::uint64_t size = static_cast<std::uint32_t>(client.width) |
                               static_cast<std::uint64_t>(static_cast<std::uint32_t>(client.height)) << 32;
    if (p.owner != nullptr)
        p.owner->process_event(event_type::resized, size);
}

- (void)windowDidBecomeKey:(NSNotification*)notification
{
    (void)notification;
    if (_nativeWindow != nullptr && _nativeWindow->get_platform().owner != nullptr)
        _nativeWindow->get_platform().owner->process_event(event_type::focus_gained, 0);
}

- (void)windowDidResignKey:(NSNotification*)notification
{
    (void)notification;
    if (_nativeWindow != nullptr && _nativeWindow->get_platform().owner != nullptr)
        _nativeWindow->get_platform().owner->process_event(event_type::focus_lost, 0);
}

- (void)dealloc
{
    [[NSNotificationCenter defaultCenter] removeObserver:self];
    [super dealloc];
}

@end
