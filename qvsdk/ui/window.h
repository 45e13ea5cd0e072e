#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "drawer.h"
#include "event_object.h"
#include "event_type.h"
#include "ime.h"
#include "native_window.h"
#include "widget.h"
#include "qvsdk/utils/vector_math.h"

namespace qvsdk::ui {

class tooltip;

// A top-level toolkit window: owns its native window, drawer, input method
// and the root widget that parents every other widget of the window. The
// native layer reports to it through process_event, process_draw,
// process_timer, process_tooltip_timer and process_animation_timer; it turns
// them into events on the right widget, paints the widget tree, drives timers,
// tooltips and animations and runs modal loops. Everything runs on the thread
// of the native event loop.
class window : public event_object {
public:
    window();
    ~window() override;

    // Called by the Windows native window for every user message, with its
    // lParam; the macOS layer never calls it.
    virtual void on_user_message(std::uint32_t message);

    // The rectangle places the client area on the screen. Style bits: 0x2 no
    // title bar, 0x8 resizable, 0x40 floating above other windows.
    void create(window& parentWindow, std::string_view title, const ivec4& rect, std::uint16_t style);
    void create(std::string_view title, const ivec4& rect, std::uint16_t style);
    // In place of create: the window stands for a system window made by
    // someone else (a host's main window), to own toolkit windows; it has no
    // widgets, drawer or input method. Only layers whose programs wrap a
    // window implement this (window_wrap.cpp).
    void wrap_native(void* system_window);

    void set_rect(const ivec4& rect);
    ivec4 get_rect() const;
    ivec4 get_client_rect() const;
    ivec4 get_unmaximized_rect() const;
    ivec4 get_unmaximized_client_rect() const;
    void set_min_size(const _vec2<int>& size);
    void set_max_size(const _vec2<int>& size);
    void center_window();
    void force_in_screen();
    // The visible part of the screen the window is on.
    ivec4 get_screen_area() const;
    void maximize();
    void restore();
    bool is_maximized() const;
    void show_no_focus();
    bool is_shown() const;
    bool has_focus() const;
    void set_to_front();
    void set_opacity(float alpha);
    void capture_mouse();
    void release_mouse();
    _vec2<int> get_dpi() const;
    bool is_modal() const;

    void show(bool visible);
    void hide();
    void center_on_mouse();

    // Runs a modal loop until end_modal; returns the code given to end_modal,
    // or 0 when the loop ended otherwise.
    std::int32_t show_modal(bool maximize);
    void end_modal(std::int32_t code);
    void set_modal_code(std::int32_t code);
    // Fires close; true when the window has a close entry (the handler
    // decides), false when closing may go ahead.
    bool check_close();

    // Repaint areas are (left, top, right, bottom) in window coordinates.
    void update_rect(const ivec4& area);
    void flush_updates();
    void hold_updates(bool hold);

    // Entries for the native layer.
    bool process_event(const event_type& type, const std::uint64_t& value);
    void process_draw(widget* target, const ivec4& dirty);
    void process_timer(widget* target, const std::uint64_t& id);
    void process_tooltip_timer();
    void process_animation_timer();

    // The deepest visible widget at a point in root coordinates.
    widget* get_widget_at_pos(const _vec2<int>& position);
    // Whether the widget under the pointer takes input and has an entry for
    // the event.
    bool verify_event(const event_type& type);

    void set_focus(widget* target, focus_cause cause);
    void focus_next_widget();
    void focus_previous_widget();

    void add_widget(widget* target);
    // Also releases the mouse capture and stops the timers the widget holds.
    void remove_widget(widget* target);

    void add_tooltip(widget* target, const ivec4& area, std::string_view title, std::string_view text);
    void remove_tooltips(widget* target);

    void add_animation(widget* target);
    void remove_animation(widget* target);

    // Debugging dump to the standard output.
    void print_widget_tree(std::uint32_t depth, widget* target);

    native_window& get_native_window() { return native; }
    const native_window& get_native_window() const { return native; }
    drawer* get_drawer() { return window_drawer.get(); }
    ime* get_ime() { return input_method.get(); }
    widget& get_root_widget() { return root_widget; }
    const widget& get_root_widget() const { return root_widget; }
    widget* get_focused_widget() const { return focused_widget; }
    widget* get_hovered_widget() const { return hovered_widget; }
    const std::vector<widget*>& get_widgets() const { return widgets; }
    window* get_parent_window() const { return parent_window; }
    tooltip* get_tooltip_window() const { return tooltip_window.get(); }
    std::int32_t get_modal_code() const { return modal_code; }
    bool is_created() const { return created; }
    // While on (the default), a typed tab moves the keyboard focus.
    void set_tab_navigation(bool on) { tab_navigation = on; }

private:
    struct tooltip_entry {
        ivec4 rect;
        std::string title;
        std::string text;
    };

    void fire(event_type type, std::uint64_t value);
    widget* widget_under_pointer();
    bool is_tab_eligible(const widget* candidate) const;
    std::size_t index_of(const widget* target) const;
    // Steps through the widget list from an index, wrapping, to the first
    // eligible widget (or, with any_tab_stop, the first with a tab stop), or
    // until it reaches stop.
    std::size_t tab_step(std::size_t from, std::size_t stop, bool forward, bool any_tab_stop) const;
    void hide_tooltip();
    ivec4 tooltip_area(const widget& owner, const tooltip_entry& entry) const;

    native_window native;
    std::unique_ptr<drawer> window_drawer;
    std::unique_ptr<ime> input_method;
    window* parent_window = nullptr;
    widget* focused_widget = nullptr;
    widget* hovered_widget = nullptr;
    // Creation order, the root widget first: the tab order.
    std::vector<widget*> widgets;
    std::unique_ptr<tooltip> tooltip_window;
    std::unordered_map<widget*, std::vector<tooltip_entry>> tooltips;
    // Insertion order; inactive entries are dropped on the next tick.
    std::vector<std::pair<widget*, bool>> animations;
    float hover_time = 0.0f;
    widget* tooltip_widget = nullptr;
    ivec4 tooltip_rect{0, 0, 0, 0};
    std::int32_t modal_code = 0;
    bool created = false;
    // The window position of the widget being painted.
    _vec2<int> draw_offset{0, 0};
    bool tab_navigation = true;
    bool swallow_next_mouse_up = false;
    bool updates_held = false;
    widget root_widget;
};

}  // namespace qvsdk::ui
