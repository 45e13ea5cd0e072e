#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "event_object.h"
#include "event_type.h"
#include "widget_themes.h"
#include "qvsdk/utils/vector_math.h"

namespace qvsdk::ui {

class window;

enum class anchor_type : std::int32_t { top = 0, bottom = 1, left = 2, right = 3 };

// A rectangle inside a toolkit window: a node of the window's widget tree.
// Behaviour is attached by registering handlers on it, not by overriding. A
// widget does not own its parent, its children or its window; either side of
// each link unlinks itself when destroyed. Rectangles are (x, y, width,
// height) relative to the parent. User-interface thread only.
class widget : public event_object {
public:
    struct anchor {
        bool anchored = false;
        std::int32_t margin = 0;
    };
    // Drawn by the window while painting the parent, after the parent's draw
    // event and before the children.
    struct drop_shadow {
        bool enabled = false;
        _vec2<int> offset{0, 0};
        std::uint32_t size = 20;
    };

    widget();
    ~widget() override;

    virtual void add_child(widget* child);
    virtual void remove_child(widget* child);
    virtual void remove_all_children();
    // Requests a repaint of the widget's area; with flush, paints at once.
    virtual void update(bool flush);
    // Without parents: the own shown flag; with parents: shown and every
    // ancestor shown.
    virtual bool is_visible(bool with_parents) const;

    // Creating twice under the same parent is a programming error.
    void create(widget& parentWidget, const ivec4& rect);
    // The root widget of a window; it always sits at (0, 0).
    void create(window& owner, const ivec4& rect);

    void set_parent(widget* new_parent);
    bool has_child(const widget* child) const;
    void set_name(std::string_view new_name);
    const std::string& get_name() const { return name; }

    void enable(bool value);
    void show(bool value);
    void set_parent_enable(bool value);
    void set_parent_visibility(bool value);
    bool is_enabled() const { return enabled; }
    bool is_parent_enabled() const { return parent_enabled; }
    // Whether the widget and every ancestor are enabled.
    bool takes_input() const { return enabled && parent_enabled; }

    void set_background(const vec4& color);
    void focus();
    bool has_focus() const;

    void set_rect(const ivec4& new_rect);
    // Without set_target the animation target stays.
    void set_rect(const ivec4& new_rect, bool set_target);
    const ivec4& get_rect() const { return rect; }
    const ivec4& get_target_rect() const { return target_rect; }
    // Fits the widget to its anchors in a parent of that size, with no
    // resized or moved event; a new size reaches the children as from
    // set_rect (parent_resized, then their own anchors).
    void update_anchor(const _vec2<int>& parent_size);
    void set_anchor(anchor_type type, std::int32_t margin);
    // A rectangle in the parent's coordinates, clipped by every ancestor, as
    // (left, top, right, bottom) in window coordinates.
    ivec4 calculate_update_rect(const ivec4& area) const;
    _vec2<int> get_screen_pos() const;
    // Window coordinates of the top-left corner.
    _vec2<int> calc_absolute_pos() const;
    void send_to_back();
    void bring_to_front();

    // Moves towards the target on the window's animation ticks, halving the
    // remaining distance each tick and snapping once it is within one step.
    void set_rect_target(const ivec4& target);
    void add_animation();
    void remove_animation();
    void animate();

    void add_timer(std::uint32_t id, std::uint32_t milliseconds, bool once);
    void remove_timer(std::uint32_t id);
    bool has_timer(std::uint32_t id) const;

    // An all-zero rectangle stands for the whole widget.
    void add_tooltip(std::string_view title, std::string_view text);
    void add_tooltip(const ivec4& area, std::string_view title, std::string_view text);
    void remove_tooltips();

    theme& get_theme() { return widget_theme; }
    const theme& get_theme() const { return widget_theme; }
    window* get_window() const { return owner_window; }
    widget* get_parent() const { return parent; }
    const std::vector<widget*>& get_children() const { return children; }
    bool is_created() const { return created; }
    bool is_tab_stop() const { return tab_stop; }
    const anchor& get_anchor(anchor_type type) const { return anchors[static_cast<int>(type)]; }

    drop_shadow shadow;

protected:
    void create(const ivec4& new_rect);
    void set_tab_stop(bool value) { tab_stop = value; }

    // Handler ids this widget registered on a child; removed with the child.
    std::unordered_map<widget*, std::vector<std::uint32_t>> child_handler_ids;

private:
    friend class window;

    void fire(event_type type, std::uint64_t value);
    void forget_child_handlers(widget* child);
    // Each child hears parent_resized with the old size and follows its
    // anchors to the current one.
    void resize_children(std::uint64_t old_size);

    theme widget_theme;
    bool created = false;
    widget* parent = nullptr;
    window* owner_window = nullptr;
    std::vector<widget*> children;
    std::string name = "Widget";
    bool shown = false;
    bool parent_visible = true;
    bool tab_stop = false;
    bool enabled = true;
    bool parent_enabled = true;
    ivec4 rect{0, 0, 0, 0};
    ivec4 target_rect{0, 0, 0, 0};
    std::int32_t animation_step[4] = {0, 0, 0, 0};
    anchor anchors[4];
    // The timers set through add_timer, so that they stop with the widget.
    std::vector<std::uint32_t> timer_ids;
};

}  // namespace qvsdk::ui
