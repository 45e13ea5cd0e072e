#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "qvsdk/utils/vector_math.h"

namespace qvsdk::ui {

class widget;
class window;

// The platform half of a toolkit window. The toolkit core calls these
// operations; the build links exactly one implementation of them (Cocoa,
// Win32, or the test layer), each in its own folder. The implementation
// reports back only through window::process_event, process_draw,
// process_timer, process_tooltip_timer and process_animation_timer, on the
// thread of the native event loop. Geometry is in toolkit units with a
// top-left origin; repaint areas are (left, top, right, bottom).
class native_window {
public:
    // Each implementation's own state and its operations that only it needs.
    struct platform;

    native_window();
    ~native_window();
    native_window(const native_window&) = delete;
    native_window& operator=(const native_window&) = delete;

    // Makes the system window with the given client rectangle; its events go
    // to owner.
    void create(native_window* parent, window* owner, const ivec4& rect, std::uint16_t style);
    // Stands for a system window made by someone else (a host's main window),
    // so that toolkit windows can be owned by it; that window is never
    // destroyed, drawn or sent timers by the toolkit. Only layers whose
    // programs need it implement this.
    void wrap(void* system_window, window* owner);
    void set_title(std::string_view text);

    void set_rect(const ivec4& rect);
    ivec4 get_rect() const;
    // The client area in screen coordinates.
    ivec4 get_client_rect() const;
    ivec4 get_unmaximized_rect() const;
    ivec4 get_unmaximized_client_rect() const;
    void set_min_size(const _vec2<int>& size);
    void set_max_size(const _vec2<int>& size);
    void center_window();
    void force_in_screen();
    // The visible part of the screen the window is on (without the menu bar
    // and Dock, or the taskbar), in toolkit units.
    ivec4 get_screen_area() const;
    void maximize();
    void restore();
    bool is_maximized() const;

    // Schedules a paint covering at least the area; the paint calls
    // window::process_draw with the root widget.
    void update_rect(const ivec4& area);
    void flush_updates();

    void show(bool visible);
    void show_no_focus();
    bool is_shown() const;
    bool has_focus() const;
    void set_to_front() const;
    void set_opacity(float alpha);

    // Shows the window and runs a modal loop until end_modal.
    void show_modal(bool maximize);
    // Leaves the modal loop and hides the window.
    void end_modal();
    bool is_modal() const;
    _vec2<int> get_dpi() const;

    void capture_mouse();
    void release_mouse();

    // Each tick calls window::process_timer (widget, id); a one-shot timer is
    // forgotten before its tick is delivered. Setting an existing (widget, id)
    // again does nothing.
    void set_timer_event(widget& target, std::uint32_t id, std::uint32_t milliseconds, bool once);
    bool has_timer_event(const widget& target, std::uint32_t id) const;
    void unset_timer_event(widget& target, std::uint32_t id);
    // A repeating 100 ms ticker calling window::process_tooltip_timer; starting
    // it again replaces it.
    void set_tooltip_timer();
    // A repeating 25 ms ticker calling window::process_animation_timer.
    void set_animation_timer();
    void unset_animation_timer();

    platform& get_platform() { return *self; }
    const platform& get_platform() const { return *self; }

private:
    std::unique_ptr<platform> self;
};

}  // namespace qvsdk::ui
