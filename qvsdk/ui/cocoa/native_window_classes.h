#pragma once

// The AppKit classes of the toolkit's native windows. Objective-C++ only.

#import <AppKit/AppKit.h>

#include <cstdint>

#include "qvsdk/ui/native_window.h"

// The AppKit window: takes the keyboard also without a title bar.
@interface NativeWindow : NSWindow
@end

// The content view: turns paint requests, mouse, keys and typed or composed
// text into calls of the toolkit window, and is the target of the window's
// timers. Does nothing once its native window is gone (nativeWindow null).
@interface NativeView : NSView {
    NSTrackingRectTag trackArea;
    BOOL tracking;
    qvsdk::ui::native_window* _nativeWindow;
    std::uint8_t modifiers[4];
}
- (qvsdk::ui::native_window*)nativeWindow;
- (void)setNativeWindow:(qvsdk::ui::native_window*)owner;
- (void)addTags;
- (void)removeTags;
- (void)onSize:(NSNotification*)notification;
- (void)timerTick:(NSTimer*)timer;
- (void)processKey:(NSEvent*)event eventType:(int)type;
@end

// The text-input client: its marked-text methods drive the input method.
@interface NativeView (TextInput) <NSTextInput>
@end

// Close, resize and focus notifications of one window.
@interface NativeWindowDelegate : NSWindowController <NSWindowDelegate> {
    qvsdk::ui::native_window* _nativeWindow;
}
- (qvsdk::ui::native_window*)nativeWindow;
- (void)setNativeWindow:(qvsdk::ui::native_window*)owner;
- (void)setFocusEvents;
@end
