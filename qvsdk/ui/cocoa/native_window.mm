// The Cocoa native window: one AppKit window with its content view and
// delegate, the toolkit's coordinates (top-left origin, y down) converted to
// AppKit's (bottom-left origin, y up), the modal loop and the timers. Every
// entry point holds an autorelease pool of its own: hosts call in outside
// their run loop too (a dialog is made and centred before its loop runs).

#include "cocoa_platform.h"
#include "qvsdk/ui/utf16_position.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/utils/macos/autorelease_pool.h"
#include "qvsdk/utils/qv_assert.h"

namespace qvsdk::ui {

namespace {

// Style bits of the toolkit window.
constexpr std::uint16_t no_title_bar = 0x2;
constexpr std::uint16_t resizable = 0x8;
constexpr std::uint16_t floating = 0x40;

NSRect main_visible_frame()
{
    NSScreen* screen = [NSScreen mainScreen];
    return screen != nil ? [screen visibleFrame] : NSZeroRect;
}

// Visible frame of the window's screen, or of the main screen when it has none.
NSRect visible_frame_of(NSWindow* window)
{
    NSScreen* screen = window != nil ? [window screen] : nil;
    if (screen == nil)
        screen = [NSScreen mainScreen];
    return screen != nil ? [screen visibleFrame] : NSZeroRect;
}

}  // namespace

namespace cocoa {

int first_screen_height()
{
    NSArray* screens = [NSScreen screens];
    if (screens == nil || [screens count] == 0)
        return 0;
    return static_cast<int>([[screens objectAtIndex:0] frame].size.height);
}

NSString* to_string(std::string_view text)
{
    // AppKit refuses the whole text for one invalid byte; each such byte is
    // shown as the replacement character instead, as the toolkit's UTF-16
    // positions count it.
    const std::u16string units = utf16_text(text);
    return [NSString stringWithCharacters:reinterpret_cast<const unichar*>(units.data()) length:units.size()];
}

NSColor* to_color(const vec4& c)
{
    return [NSColor colorWithDeviceRed:c.x green:c.y blue:c.z alpha:c.w];
}

}  // namespace cocoa

int native_window::platform::get_screen_height() const
{
    return cocoa::first_screen_height();
}

_vec2<int> native_window::platform::get_borders() const
{
    if (nsWindow == nil)
        return {0, 0};
    // Where the content sits in the frame, from the window itself: GNUstep's
    // resizable frames have a resize bar below, so the frame's extra height
    // is more than the title bar.
    const NSRect frame = [nsWindow frame];
    const NSRect content = [nsWindow contentRectForFrameRect:frame];
    const int side = static_cast<int>(content.origin.x - frame.origin.x);
    const int top = static_cast<int>((frame.origin.y + frame.size.height) - (content.origin.y + content.size.height));
    return {side, top};
}

NSRect native_window::platform::outer_frame(const ivec4& r) const
{
    // The frame's extent beyond the content: on macOS the title bar alone;
    // GNUstep's frame also has a border at the sides and below.
    const NSRect frame = [nsWindow frame];
    const NSSize content = [[nsWindow contentView] bounds].size;
    const CGFloat extra_width = frame.size.width - content.width;
    const CGFloat extra_height = frame.size.height - content.height;
    return NSMakeRect(r.x, get_screen_height() - r.y - (r.height + extra_height), r.width + extra_width,
                      r.height + extra_height);
}

_vec2<int> native_window::platform::get_min_size(bool stored) const
{
    autorelease_pool pool;
    if (stored || nsWindow == nil)
        return min_size;
    const NSSize s = [nsWindow minSize];
    return {static_cast<int>(s.width), static_cast<int>(s.height)};
}

_vec2<int> native_window::platform::get_max_size(bool stored) const
{
    autorelease_pool pool;
    if (stored || nsWindow == nil)
        return max_size;
    const NSSize s = [nsWindow maxSize];
    return {static_cast<int>(s.width), static_cast<int>(s.height)};
}

void native_window::platform::update_unmaximized_rect()
{
    if (outer.is_maximized())
        return;
    unmaximized_rect = outer.get_rect();
    unmaximized_client_rect = outer.get_client_rect();
}

NSTimer* native_window::platform::start_timer(float seconds, std::uint32_t native_id, bool repeats)
{
    // Default-mode timers: they tick in the modal loop, not in AppKit's own
    // tracking loops. Retained here as well as by the run loop, so that the
    // entry stays valid after a one-shot tick; stop_timer gives it back.
    autorelease_pool pool;
    const double interval = static_cast<double>(seconds);
    NSTimer* timer = [[NSTimer alloc] initWithFireDate:[NSDate dateWithTimeIntervalSinceNow:interval]
                                              interval:interval
                                                target:view
                                              selector:@selector(timerTick:)
                                              userInfo:[NSNumber numberWithUnsignedInt:native_id]
                                               repeats:repeats];
    [[NSRunLoop currentRunLoop] addTimer:timer forMode:NSDefaultRunLoopMode];
    return timer;
}

void native_window::platform::stop_timer(NSTimer*& timer)
{
    [timer invalidate];
    [timer release];
    timer = nil;
}

void native_window::platform::process_timer_event(std::uint32_t native_id)
{
    if (owner == nullptr)
        return;
    if (native_id == tooltip_id) {
        owner->process_tooltip_timer();
        return;
    }
    if (native_id == animation_id) {
        owner->process_animation_timer();
        return;
    }
    const auto found = timers.find(native_id);
    if (found == timers.end())
        return;
    widget* target = found->second.target;
    const std::uint32_t id = found->second.id;
    // Forgotten first, so that the handler may set the same timer again.
    if (found->second.once)
        outer.unset_timer_event(*target, id);
    owner->process_timer(target, id);
}

native_window::native_window() : self(std::make_unique<platform>(*this)) {}

native_window::~native_window()
{
    autorelease_pool pool;
    for (auto& [native_id, entry] : self->timers)
        platform::stop_timer(entry.timer);
    self->timers.clear();
    if (self->delegate != nil) {
        [self->delegate setNativeWindow:nullptr];
        [self->nsWindow setDelegate:nil];
        [self->delegate release];
        self->delegate = nil;
    }
    if (self->view != nil) {
        [self->view setNativeWindow:nullptr];
        [self->view removeFromSuperview];
        self->view = nil;
    }
    if (self->nsWindow != nil) {
        if (self->modalSession != nullptr)
            [NSApp endModalSession:self->modalSession];
        [self->nsWindow orderOut:nil];
        [self->nsWindow release];
        self->nsWindow = nil;
    }
    platform::stop_timer(self->tooltip_timer);
    platform::stop_timer(self->animation_timer);
}

void native_window::create(native_window*, window* owner, const ivec4& r, std::uint16_t style)
{
    autorelease_pool pool;
    platform& p = *self;
    p.owner = owner;

    NSUInteger mask = NSTitledWindowMask | NSClosableWindowMask;
    // GNUstep draws a title bar for any closable window, so a window without
    // one is not closable either (it has no close button to show).
    if (style & no_title_bar)
        mask &= ~static_cast<NSUInteger>(NSTitledWindowMask | NSClosableWindowMask);
    if (style & resizable)
        mask |= NSResizableWindowMask;

    const int h = p.get_screen_height();
    NSRect first = NSMakeRect(r.x, h - r.y - r.height, r.width, r.height);
    p.remembered_frame = first;
    p.nsWindow = [[NativeWindow alloc] initWithContentRect:first
                                                 styleMask:mask
                                                   backing:NSBackingStoreBuffered
                                                     defer:NO];
    [p.nsWindow setReleasedWhenClosed:NO];
    [p.nsWindow setAcceptsMouseMovedEvents:YES];
    if (style & floating) {
        [p.nsWindow setLevel:NSModalPanelWindowLevel];
        [p.nsWindow setHidesOnDeactivate:YES];
    }

    NativeView* view = [[[NativeView alloc] initWithFrame:[p.nsWindow frame]] autorelease];
    [view setNativeWindow:this];
    [p.nsWindow setContentView:view];
    p.view = view;

    NSValue* resolution = [[p.nsWindow deviceDescription] objectForKey:NSDeviceResolution];
    if (resolution != nil) {
        const NSSize dpi = [resolution sizeValue];
        p.dpi = {static_cast<int>(dpi.width), static_cast<int>(dpi.height)};
    }

    p.delegate = [[NativeWindowDelegate alloc] initWithWindow:p.nsWindow];
    [p.delegate setNativeWindow:this];
    [p.delegate setFocusEvents];
    [p.nsWindow setDelegate:p.delegate];

    const NSRect frame = p.outer_frame(r);
    p.remembered_frame = frame;
    [p.nsWindow setFrame:frame display:YES];
    [p.nsWindow setContentSize:NSMakeSize(r.width, r.height)];
    // GNUstep reports no resize of a window not yet on screen.
    p.update_unmaximized_rect();
}

void native_window::set_title(std::string_view text)
{
    autorelease_pool pool;
    if (self->nsWindow != nil)
        [self->nsWindow setTitle:cocoa::to_string(text)];
}

void native_window::set_rect(const ivec4& r)
{
    autorelease_pool pool;
    platform& p = *self;
    if (p.nsWindow == nil)
        return;
    const NSRect frame = p.outer_frame(r);
    p.remembered_frame = frame;
    // Origin and size in one step: a frame moved while it keeps its old size
    // may be pushed back onto the screen, and a content size set afterwards
    // keeps the bottom-left corner where that left it.
    if (!NSEqualRects(frame, [p.nsWindow frame]))
        [p.nsWindow setFrame:frame display:YES];
}

ivec4 native_window::get_rect() const
{
    autorelease_pool pool;
    if (self->nsWindow == nil)
        return {0, 0, 0, 0};
    const NSRect f = [self->nsWindow frame];
    const int h = self->get_screen_height();
    return {static_cast<int>(f.origin.x),
            h - static_cast<int>(f.size.height) - static_cast<int>(f.origin.y),
            static_cast<int>(f.size.width), static_cast<int>(f.size.height)};
}

ivec4 native_window::get_client_rect() const
{
    autorelease_pool pool;
    if (self->nsWindow == nil)
        return {0, 0, 0, 0};
    const NSRect f = [self->nsWindow frame];
    const NSSize content = [[self->nsWindow contentView] bounds].size;
    const _vec2<int> borders = self->get_borders();
    const int h = self->get_screen_height();
    return {static_cast<int>(borders.x + f.origin.x),
            static_cast<int>(borders.y + (h - f.origin.y) - f.size.height),
            static_cast<int>(content.width), static_cast<int>(content.height)};
}

ivec4 native_window::get_unmaximized_rect() const
{
    return is_maximized() ? self->unmaximized_rect : get_rect();
}

ivec4 native_window::get_unmaximized_client_rect() const
{
    return is_maximized() ? self->unmaximized_client_rect : get_client_rect();
}

void native_window::set_min_size(const _vec2<int>& size)
{
    autorelease_pool pool;
    self->min_size = size;
    if (self->nsWindow != nil)
        [self->nsWindow setMinSize:NSMakeSize(size.x, size.y)];
}

void native_window::set_max_size(const _vec2<int>& size)
{
    autorelease_pool pool;
    self->max_size = size;
    if (self->nsWindow != nil)
        [self->nsWindow setMaxSize:NSMakeSize(size.x, size.y)];
}

void native_window::center_window()
{
    autorelease_pool pool;
    [self->nsWindow center];
}

void native_window::force_in_screen()
{
    autorelease_pool pool;
    if (self->nsWindow == nil)
        return;
    const NSRect v = visible_frame_of(self->nsWindow);
    NSRect f = [self->nsWindow frame];
    if (v.origin.x > f.origin.x)
        f.origin.x = v.origin.x;
    if (f.origin.x + f.size.width > v.origin.x + v.size.width)
        f.origin.x = v.origin.x + v.size.width - f.size.width;
    if (f.origin.y < v.origin.y)
        f.origin.y = v.origin.y;
    if (f.origin.y + f.size.height > v.origin.y + v.size.height)
        f.origin.y = v.origin.y + v.size.height - f.size.height;
    [self->nsWindow setFrame:f display:YES];
}

ivec4 native_window::get_screen_area() const
{
    autorelease_pool pool;
    const NSRect v = visible_frame_of(self->nsWindow);
    return {static_cast<int>(v.origin.x), self->get_screen_height() - static_cast<int>(v.origin.y + v.size.height),
            static_cast<int>(v.size.width), static_cast<int>(v.size.height)};
}

void native_window::maximize()
{
    autorelease_pool pool;
    if (self->nsWindow == nil || is_maximized())
        return;
    self->remembered_frame = [self->nsWindow frame];
    [self->nsWindow setFrame:main_visible_frame() display:YES];
}

void native_window::restore()
{
    autorelease_pool pool;
    if (self->nsWindow == nil || !is_maximized())
        return;
    [self->nsWindow setFrame:self->remembered_frame display:YES];
}

bool native_window::is_maximized() const
{
    autorelease_pool pool;
    return self->nsWindow != nil && NSEqualRects([self->nsWindow frame], main_visible_frame());
}

void native_window::update_rect(const ivec4&)
{
    autorelease_pool pool;
    // The whole view: the paint pass visits the widgets that meet its dirty
    // rectangle.
    [self->view setNeedsDisplay:YES];
}

void native_window::flush_updates() {}

void native_window::show(bool visible)
{
    autorelease_pool pool;
    self->shown = visible;
    if (self->nsWindow == nil)
        return;
    if (visible)
        [self->nsWindow makeKeyAndOrderFront:nil];
    else
        [self->nsWindow orderOut:nil];
}

void native_window::show_no_focus()
{
    autorelease_pool pool;
    self->shown = true;
    if (self->nsWindow == nil)
        return;
    // Just above the modal panels: the tooltip stays visible over a modal window.
    [self->nsWindow setLevel:NSModalPanelWindowLevel + 1];
    [self->nsWindow orderFront:nil];
}

bool native_window::is_shown() const
{
    return self->shown;
}

bool native_window::has_focus() const
{
    autorelease_pool pool;
    return self->nsWindow != nil && [self->nsWindow isKeyWindow];
}

void native_window::set_to_front() const
{
    autorelease_pool pool;
    [self->nsWindow orderFront:nil];
}

void native_window::set_opacity(float alpha)
{
    autorelease_pool pool;
    [self->nsWindow setAlphaValue:alpha];
}

void native_window::show_modal(bool maximize)
{
    platform& p = *self;
    QV_ASSERT(!p.modalSession);
    autorelease_pool pool;
    [p.nsWindow makeKeyAndOrderFront:nil];
    if (maximize)
        [p.nsWindow setFrame:main_visible_frame() display:YES];
    p.modalSession = [NSApp beginModalSessionForWindow:p.nsWindow];
    p.modal = true;
    p.modal_ending = false;
    // One session step, then the default mode's run loop (timers included)
    // until an event waits, until end_modal asks to leave. Waiting for an
    // event rather than for one input source: GNUstep's session step may
    // leave events queued that no input source announces again. The session
    // ends here, outside its step: GNUstep frees it at once, and a step still
    // running on it (end_modal called from an event) would use it after.
    for (;;) {
        [NSApp runModalSession:p.modalSession];
        if (p.modal_ending)
            break;
        autorelease_pool turn;
        [NSApp nextEventMatchingMask:NSAnyEventMask
                           untilDate:[NSDate distantFuture]
                              inMode:NSDefaultRunLoopMode
                             dequeue:NO];
        if (p.modal_ending)
            break;
    }
    NSModalSession session = p.modalSession;
    p.modalSession = nullptr;
    p.modal_ending = false;
    [NSApp endModalSession:session];
}

void native_window::end_modal()
{
    platform& p = *self;
    QV_ASSERT(p.modalSession != nullptr);
    autorelease_pool pool;
    p.shown = false;
    [p.nsWindow orderOut:nil];
    p.modal = false;
    p.modal_ending = true;
    // Wakes the loop of show_modal, which may be waiting for an event.
    [NSApp postEvent:[NSEvent otherEventWithType:NSApplicationDefined
                                        location:NSZeroPoint
                                   modifierFlags:0
                                       timestamp:0
                                    windowNumber:0
                                         context:nil
                                         subtype:0
                                           data1:0
                                           data2:0]
             atStart:NO];
}

bool native_window::is_modal() const
{
    return self->modal;
}

_vec2<int> native_window::get_dpi() const
{
    return self->dpi;
}

void native_window::capture_mouse()
{
    autorelease_pool pool;
    [self->nsWindow disableCursorRects];
}

void native_window::release_mouse()
{
    autorelease_pool pool;
    [self->nsWindow enableCursorRects];
}

void native_window::set_timer_event(widget& target, std::uint32_t id, std::uint32_t milliseconds, bool once)
{
    platform& p = *self;
    if (has_timer_event(target, id) || p.view == nil)
        return;
    const std::uint32_t native_id = ++p.timer_counter;
    NSTimer* timer = p.start_timer(static_cast<float>(milliseconds) * 0.001f, native_id, !once);
    p.timers[native_id] = platform::timer_entry{id, &target, once, timer};
}

bool native_window::has_timer_event(const widget& target, std::uint32_t id) const
{
    for (const auto& [native_id, entry] : self->timers)
        if (entry.target == &target && entry.id == id)
            return true;
    return false;
}

void native_window::unset_timer_event(widget& target, std::uint32_t id)
{
    autorelease_pool pool;
    for (auto it = self->timers.begin(); it != self->timers.end(); ++it) {
        if (it->second.target == &target && it->second.id == id) {
            platform::stop_timer(it->second.timer);
            self->timers.erase(it);
            return;
        }
    }
}

void native_window::set_tooltip_timer()
{
    platform& p = *self;
    if (p.view == nil)
        return;
    platform::stop_timer(p.tooltip_timer);
    p.tooltip_timer = p.start_timer(0.1f, platform::tooltip_id, true);
}

void native_window::set_animation_timer()
{
    platform& p = *self;
    if (p.view == nil)
        return;
    platform::stop_timer(p.animation_timer);
    p.animation_timer = p.start_timer(0.025f, platform::animation_id, true);
}

void native_window::unset_animation_timer()
{
    autorelease_pool pool;
    platform::stop_timer(self->animation_timer);
}

}  // namespace qvsdk::ui
