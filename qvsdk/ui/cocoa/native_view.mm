// The content view of a toolkit window: paint requests, mouse and keyboard
// events become calls of the toolkit window. Its text-input methods (typed
// text and the input method's marked text) are in native_ime.mm.

#include <cstring>
#include <cwctype>

#include "cocoa_platform.h"
#include "macos_key_codes.h"
#include "qvsdk/ui/event_type.h"
#include "qvsdk/ui/ime.h"
#include "qvsdk/ui/window.h"

using qvsdk::ui::event_type;

namespace {

qvsdk::ui::window* owner_of(qvsdk::ui::native_window* native)
{
    return native != nullptr ? native->get_platform().owner : nullptr;
}

std::uint64_t double_bits(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

@implementation NativeWindow

- (BOOL)canBecomeKeyWindow
{
    return YES;
}

- (BOOL)canBecomeMainWindow
{
    return YES;
}

@end

@implementation NativeView

- (qvsdk::ui::native_window*)nativeWindow
{
    return _nativeWindow;
}

- (void)setNativeWindow:(qvsdk::ui::native_window*)owner
{
    _nativeWindow = owner;
}

- (id)initWithFrame:(NSRect)frame
{
    self = [super initWithFrame:frame];
    if (self == nil)
        return nil;
    tracking = NO;
    [self addTags];
    [self setPostsFrameChangedNotifications:YES];
    [self setPostsBoundsChangedNotifications:YES];
    NSNotificationCenter* center = [NSNotificationCenter defaultCenter];
    [center addObserver:self selector:@selector(onSize:) name:NSViewFrameDidChangeNotification object:self];
    [center addObserver:self selector:@selector(onSize:) name:NSViewBoundsDidChangeNotification object:self];
    return self;
}

- (void)dealloc
{
    [[NSNotificationCenter defaultCenter] removeObserver:self];
    [self removeTags];
    [super dealloc];
}

// A tracking rectangle over the bounds, for the pointer leaving the view
// (GNUstep has no tracking areas that can be added).
- (void)addTags
{
    if (tracking)
        return;
    trackArea = [self addTrackingRect:[self bounds] owner:self userData:NULL assumeInside:NO];
    tracking = YES;
}

- (void)removeTags
{
    if (!tracking)
        return;
    [self removeTrackingRect:trackArea];
    tracking = NO;
}

- (void)onSize:(NSNotification*)notification
{
    (void)notification;
    [self setNeedsDisplay:YES];
    [self removeTags];
    [self addTags];
}

- (void)timerTick:(NSTimer*)timer
{
    if (_nativeWindow == nullptr)
        return;
    _nativeWindow->get_platform().process_timer_event([[timer userInfo] unsignedIntValue]);
}

- (BOOL)isFlipped
{
    return YES;
}

- (BOOL)acceptsFirstResponder
{
    return YES;
}

- (BOOL)acceptsFirstMouse:(NSEvent*)event
{
    (void)event;
    return YES;
}

- (NSDragOperation)draggingSourceOperationMaskForLocal:(BOOL)local
{
    (void)local;
    return NSDragOperationCopy;
}

- (void)drawRect:(NSRect)dirty
{
    qvsdk::ui::window* owner = owner_of(_nativeWindow);
    if (owner == nullptr)
        return;
    const int x = static_cast<int>(dirty.origin.x);
    const int y = static_cast<int>(dirty.origin.y);
    const int w = static_cast<int>(dirty.size.width);
    const int h = static_cast<int>(dirty.size.height);
    owner->process_draw(&owner->get_root_widget(), qvsdk::ivec4{x, y, x + w, y + h});
}

- (void)report:(event_type)type value:(std::uint64_t)value
{
    if (qvsdk::ui::window* owner = owner_of(_nativeWindow))
        owner->process_event(type, value);
}

- (void)mouseDown:(NSEvent*)event
{
    [self report:([event clickCount] == 2 ? event_type::mouse_double_click : event_type::mouse_down) value:0];
}

- (void)mouseUp:(NSEvent*)event
{
    (void)event;
    [self report:event_type::mouse_up value:0];
}

- (void)rightMouseDown:(NSEvent*)event
{
    (void)event;
    [self report:event_type::mouse_down value:2];
}

- (void)rightMouseUp:(NSEvent*)event
{
    (void)event;
    [self report:event_type::mouse_up value:2];
}

- (void)otherMouseDown:(NSEvent*)event
{
    (void)event;
    [self report:event_type::mouse_down value:1];
}

- (void)otherMouseUp:(NSEvent*)event
{
    (void)event;
    [self report:event_type::mouse_up value:1];
}

- (void)mouseMoved:(NSEvent*)event
{
    (void)event;
    [self report:event_type::mouse_move value:0];
}

- (void)mouseDragged:(NSEvent*)event
{
    (void)event;
    [self report:event_type::mouse_move value:0];
}

- (void)rightMouseDragged:(NSEvent*)event
{
    (void)event;
    [self report:event_type::mouse_move value:2];
}

- (void)otherMouseDragged:(NSEvent*)event
{
    (void)event;
    [self report:event_type::mouse_move value:0];
}

- (void)scrollWheel:(NSEvent*)event
{
    [self report:event_type::mouse_wheel value:double_bits([event deltaY] * 40.0)];
}

- (void)mouseEntered:(NSEvent*)event
{
    (void)event;
}

- (void)mouseExited:(NSEvent*)event
{
    (void)event;
    [self report:event_type::mouse_leave value:0];
}

- (void)processKey:(NSEvent*)event eventType:(int)type
{
    if (owner_of(_nativeWindow) == nullptr)
        return;
    NSString* characters = [event charactersIgnoringModifiers];
    const bool has_character = characters != nil && [characters length] > 0;
    const std::int32_t c =
        has_character ? static_cast<std::int32_t>(std::towupper(static_cast<wint_t>([characters characterAtIndex:0])))
                      : -1;
    if (type == static_cast<int>(event_type::key_down)) {
        const std::uint64_t raw = static_cast<std::uint16_t>([event keyCode]) |
                                  static_cast<std::uint64_t>(static_cast<std::uint32_t>(c)) << 32;
        [self report:event_type::key_down_raw value:raw];
    }
    if (has_character)
        [self report:static_cast<event_type>(type) value:static_cast<std::uint32_t>(c)];
}

- (void)keyDown:(NSEvent*)event
{
    [self processKey:event eventType:static_cast<int>(event_type::key_down)];
    if (_nativeWindow != nullptr)
        [self interpretKeyEvents:[NSArray arrayWithObject:event]];
}

- (void)keyUp:(NSEvent*)event
{
    [self processKey:event eventType:static_cast<int>(event_type::key_up)];
}

- (BOOL)performKeyEquivalent:(NSEvent*)event
{
    qvsdk::ui::window* owner = owner_of(_nativeWindow);
    if (owner == nullptr)
        return NO;
    // AppKit offers key equivalents for keys held with Command or Control;
    // GNUstep offers every key here first, and taking them all would keep
    // typed text from keyDown:.
    if (([event modifierFlags] & (NSCommandKeyMask | NSControlKeyMask)) == 0)
        return NO;
    [self processKey:event eventType:static_cast<int>(event_type::key_down)];
    return owner->get_ime() == nullptr || !owner->get_ime()->is_composing();
}

- (void)flagsChanged:(NSEvent*)event
{
    [super flagsChanged:event];
    if (owner_of(_nativeWindow) == nullptr)
        return;
    const NSUInteger flags = [event modifierFlags];
    const std::uint8_t now[4] = {(flags & NSShiftKeyMask) != 0, (flags & NSCommandKeyMask) != 0,
                                 (flags & NSControlKeyMask) != 0, (flags & NSAlternateKeyMask) != 0};
    static const std::uint32_t keys[4] = {qvsdk::ui::cocoa::key_shift, qvsdk::ui::cocoa::key_command,
                                          qvsdk::ui::cocoa::key_control, qvsdk::ui::cocoa::key_option};
    for (int i = 0; i < 4; ++i) {
        if (now[i] == modifiers[i])
            continue;
        if (now[i]) {
            [self report:event_type::key_down value:keys[i]];
            [self report:event_type::key_down_raw value:keys[i] | static_cast<std::uint64_t>(keys[i]) << 32];
        } else {
            [self report:event_type::key_up value:keys[i]];
        }
        break;
    }
    std::memcpy(modifiers, now, sizeof modifiers);
}

@end
