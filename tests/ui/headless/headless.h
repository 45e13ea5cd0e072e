#pragma once

// The toolkit's native layer for tests: no system window, no pixels on a
// screen. It records what the core asks of it, measures text by a fixed rule,
// fires timers on a manual clock, plays scripted modal loops that end when
// their script does, and decodes PNG for real. Never linked into a product.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "qvsdk/ui/draw_types.h"
#include "qvsdk/ui/native_bitmap.h"
#include "qvsdk/ui/native_drawer.h"
#include "qvsdk/ui/native_ime.h"
#include "qvsdk/ui/native_popup_menu.h"
#include "qvsdk/ui/native_window.h"

namespace qvsdk::ui {

class window;

struct native_window::platform {
    struct timer {
        widget* target;
        std::uint32_t id;
        bool once;
        std::uint32_t interval;
        std::uint64_t due;
        std::uint64_t order;
    };
    struct ticker {
        bool running = false;
        std::uint64_t due = 0;
        std::uint64_t order = 0;
    };

    static constexpr std::uint32_t tooltip_id = 0xFFFFFFFFu;
    static constexpr std::uint32_t animation_id = 0xFFFFFFFEu;

    // What the native layer does for each tick: user timers, the tooltip
    // ticker (-1) and the animation ticker (-2).
    void process_timer_event(std::uint32_t native_id);

    window* owner = nullptr;
    native_window* parent = nullptr;
    // The system window a wrapping window stands for.
    void* wrapped = nullptr;
    ivec4 client{0, 0, 0, 0};
    std::uint16_t style = 0;
    std::string title;
    bool created = false;
    bool shown = false;
    bool focused = false;
    bool modal = false;
    bool maximized = false;
    bool captured = false;
    int capture_calls = 0;
    int release_calls = 0;
    float opacity = 1.0f;
    _vec2<int> min_size{0, 0};
    _vec2<int> max_size{100000, 100000};

    std::vector<ivec4> update_areas;
    int flushes = 0;

    std::uint32_t timer_counter = 0;
    std::map<std::uint32_t, timer> timers;
    ticker tooltip_ticker;
    int tooltip_ticker_starts = 0;
    ticker animation_ticker;

    // Each turn of a modal loop runs the next step; a loop whose script runs
    // out ends by itself and notes it.
    std::deque<std::function<void()>> modal_script;
    int modal_loops = 0;
    bool script_ran_out = false;
};

namespace headless {

// The colours, pen and font a drawer holds: what a system would use for its
// next call.
struct draw_state {
    std::string family;
    float size = 11.0f;
    font_weight weight = font_weight::normal;
    font_style style = font_style::normal;
    bool underline = false;
    vec4 text_color{};
    vec4 brush{};
    vec4 pen_color{};
    float pen_width = 0.0f;
    pen_style pen = pen_style::solid;
    draw_aliasing pen_aliasing = draw_aliasing::aliased;
    text_align align = text_align::left;
    text_valign valign = text_valign::top;
};

// One drawing or measuring call with the state the drawer held for it.
struct draw_call : draw_state {
    // The operation's name: "draw_rect", "draw_line", "draw_text", "calc_text_size", ...
    std::string op;
    // The widget being drawn (the innermost start_draw); null outside a paint.
    const widget* target = nullptr;
    // The call's position as given: a rectangle's x, y, width, height; a
    // line's two points; a point; an image's source follows its place.
    std::vector<int> at;
    // Text calls: the text, the maximum size (measuring) or the rectangle's
    // size (drawing), and the lines the text broke into within it.
    std::string text;
    _vec2<int> limit{0, 0};
    std::vector<std::string> lines;
    // Image calls: the image's logical size.
    _vec2<int> image_size{0, 0};
    // Gradient calls: the colours at the start and at the end.
    std::vector<vec4> gradient;
};

}  // namespace headless

struct native_drawer::platform : headless::draw_state {
    // One line per call, in order: "start_draw <widget name>", "draw_rect x y w h", ...
    std::vector<std::string> log;
    // Every drawing and measuring call, in order, with its own state.
    std::vector<headless::draw_call> calls;
    // Appends a call with the drawer's present state.
    headless::draw_call& record(std::string op, std::vector<int> at);
    // The runs of the last text call, as the core handed them on.
    std::vector<text_full_format> last_runs;
    _vec2<int> last_range{0, 0};
    _vec2<int> last_max_size{0, 0};
    std::vector<const widget*> stack;
    _vec2<int> offscreen_size{0, 0};
};

struct native_bitmap::platform {
    // Premultiplied BGRA, like the Windows images.
    std::vector<std::uint8_t> pixels;
    // While locked with padded rows (headless::bitmap_row_padding): the lent copy.
    std::vector<std::uint8_t> padded;
    int width = 0;
    int height = 0;
    float scale = 1.0f;
    bool loaded = false;
    bool locked = false;
};

struct native_ime::platform {
    std::wstring composition;
    bool composing = false;
    std::int32_t cursor = 0;
    ivec4 caret{0, 0, 0, 0};
    bool enabled = false;
};

struct native_popup_menu::platform {
    struct item {
        std::uint32_t id;
        // no_parent for an item of the top level.
        std::uint32_t parent_id;
        std::string text;
    };
    std::vector<item> items;

    bool has(std::uint32_t id) const;
};

namespace headless {

// One showing of a popup menu or of the folder dialog, as the core asked.
struct menu_showing {
    const native_window* owner;
    _vec2<int> position;
    bool screen;
    std::vector<native_popup_menu::platform::item> items;
};
struct folder_request {
    const window* owner;
    std::string title;
    std::string initial;
};

// The imaginary desktop all headless windows share.
struct desktop {
    _vec2<int> pointer{0, 0};
    std::unordered_map<std::int32_t, bool> keys;
    cursor last_cursor = cursor::arrow;
    int cursor_calls = 0;
    _vec2<int> dpi{72, 72};
    // The visible part of the one screen.
    ivec4 screen_area{0, 0, 1920, 1080};
    std::uint64_t now = 0;
    std::uint64_t next_order = 0;
    std::vector<native_window::platform*> windows;
    // Scripts for the modal loops of windows a test cannot reach beforehand
    // (made inside the code under test): a loop that starts with an empty
    // script takes the first of these, each step given the loop's window.
    std::deque<std::vector<std::function<void(window&)>>> later_scripts;

    // The scripted user of popup menus: each showing takes the next id to
    // pick (an id the menu lacks, or none left, dismisses it).
    std::deque<std::int32_t> menu_picks;
    std::vector<menu_showing> menus_shown;
    std::string clipboard;
    int clipboard_writes = 0;
    // The scripted user of folder dialogs: each takes the next answer; no
    // answer (or none left) cancels.
    std::deque<std::optional<std::string>> folder_answers;
    // While set, the folder dialog fails as a system's may: it raises.
    bool folder_dialog_fails = false;
    std::vector<folder_request> folders_asked;
};

desktop& the_desktop();
// Pointer, keys, cursor, clipboard and the scripted menu and dialog answers
// back to their start; the clock keeps running.
void reset_input();

void set_pointer(_vec2<int> screen);
// Places the pointer at a point of the window's client area.
void set_pointer(window& target, _vec2<int> client);
void set_key(std::int32_t key, bool down);

// Advances the manual clock, firing every timer that falls due on the way, in
// order of time.
void advance_clock(std::uint32_t milliseconds);

native_window::platform& platform_of(window& target);

// Bytes a lock adds after each row of an image, as a decoder that aligns its
// rows does: the value of the environment variable QV_HEADLESS_BITMAP_PADDING
// when a lock is made, else 0.
int bitmap_row_padding();
native_drawer::platform& drawer_of(window& target);

// Paints what the window asked to repaint since the last paint, as one area.
void paint(window& target);

// Measuring rule: each UTF-16 unit is half its font size wide (the size of
// the run over it, else the drawer's font); each line is its largest font
// size plus 2 high; lines wrap at the maximum width; the height is never cut
// (text_layout.h).
float char_advance(float font_size);
float line_height(float font_size);

}  // namespace headless

}  // namespace qvsdk::ui
