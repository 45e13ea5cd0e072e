#pragma once

// The Cocoa layer's own state behind the native interface. Objective-C++ only.

#import <AppKit/AppKit.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "native_window_classes.h"
#include "qvsdk/ui/draw_types.h"
#include "qvsdk/ui/native_bitmap.h"
#include "qvsdk/ui/native_drawer.h"
#include "qvsdk/ui/native_ime.h"
#include "qvsdk/ui/native_window.h"

namespace qvsdk::ui {

struct native_window::platform {
    struct timer_entry {
        std::uint32_t id;
        widget* target;
        bool once;
        NSTimer* timer;  // retained
    };

    static constexpr std::uint32_t tooltip_id = 0xFFFFFFFFu;
    static constexpr std::uint32_t animation_id = 0xFFFFFFFEu;

    explicit platform(native_window& outer) : outer(outer) { timers.max_load_factor(1.0f); }

    int get_screen_height() const;
    // Side border as x, top border as y.
    _vec2<int> get_borders() const;
    // The AppKit frame whose outer top-left corner is r's position and whose
    // content is r's size.
    NSRect outer_frame(const ivec4& r) const;
    _vec2<int> get_min_size(bool stored) const;
    _vec2<int> get_max_size(bool stored) const;
    void update_unmaximized_rect();
    void process_timer_event(std::uint32_t native_id);
    // A retained default-mode timer targeting the view.
    NSTimer* start_timer(float seconds, std::uint32_t native_id, bool repeats);
    // Invalidates and releases; nil does nothing.
    static void stop_timer(NSTimer*& timer);

    native_window& outer;
    NativeWindow* nsWindow = nil;              // owned
    NativeWindowDelegate* delegate = nil;      // owned
    NativeView* view = nil;                    // held by the window
    window* owner = nullptr;
    std::uint32_t timer_counter = 0;
    std::unordered_map<std::uint32_t, timer_entry> timers;
    NSTimer* animation_timer = nil;
    NSTimer* tooltip_timer = nil;
    NSModalSession modalSession = nullptr;
    bool modal = false;
    // end_modal asked the loop of show_modal to leave.
    bool modal_ending = false;
    bool shown = false;
    _vec2<int> min_size{0, 0};
    _vec2<int> max_size{100000, 100000};
    _vec2<int> dpi{0, 0};
    NSRect remembered_frame = NSZeroRect;
    ivec4 unmaximized_rect{0, 0, 0, 0};
    ivec4 unmaximized_client_rect{0, 0, 0, 0};
};

namespace cocoa {

// The face chosen for a family, traits and weight; no name when the family
// lists no faces. Choosing one lists the family's faces and measures each.
struct face_choice {
    std::string name;
    NSFontTraitMask traits = 0;
};
using face_choices = std::map<std::tuple<std::string, NSFontTraitMask, int>, face_choice>;

}  // namespace cocoa

struct native_drawer::platform {
    _vec2<int> offscreen_size{0, 0};
    NSImage* offscreen = nil;  // owned; focused from construction to destruction
    std::vector<const widget*> stack;
    vec4 text_color{0, 0, 0, 0};
    NSFont* font = nil;  // retained
    bool underline = false;
    vec4 brush{0, 0, 0, 0};
    vec4 pen{0, 0, 0, 0};
    float pen_width = 0.0f;
    text_align align = text_align::left;
    text_valign valign = text_valign::top;
    pen_style style = pen_style::solid;
    draw_aliasing pen_aliasing = draw_aliasing::aliased;
    draw_aliasing text_aliasing = draw_aliasing::aliased;
    cocoa::face_choices faces;  // kept across draws: choosing is slow
};

struct native_bitmap::platform {
    NSImage* image = nil;            // owned
    NSBitmapImageRep* imageRep = nil;  // the image's first representation
    bool isLoaded = false;
    bool isLocked = false;
    int width = 0;
    int height = 0;
    float scale = 1.0f;
};

struct native_ime::platform {
    std::wstring composition;
    bool composing = false;
    std::int32_t cursor = 0;
    ivec4 caret{0, 0, 0, 0};

    void set_composition(window* target, const std::wstring& text);
    void end_composition(window* target);
    _vec2<int> get_candidate_pos(const window& target) const;
};

namespace cocoa {

NSColor* to_color(const vec4& c);
// Invalid UTF-8 bytes become replacement characters, one each.
NSString* to_string(std::string_view text);
// AppKit's screen y of a toolkit screen y (and back): the first screen's
// height less it.
int first_screen_height();
NSFont* make_font(std::string_view family, float size, font_weight weight, font_style style);
// The same, each face chosen once and kept in faces.
NSFont* make_font(face_choices& faces, std::string_view family, float size, font_weight weight, font_style style);

}  // namespace cocoa

}  // namespace qvsdk::ui
