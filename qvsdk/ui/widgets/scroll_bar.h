#pragma once

#include <cstdint>

#include "qvsdk/ui/bitmap.h"
#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/widget.h"

namespace qvsdk::ui {

// Which coordinate of the scrolled panel the bar moves. Other values build a
// bar that draws and scrolls nothing.
enum class scroll_type : std::int32_t { vertical = 0, horizontal = 1 };

// Scrolls another widget, the panel, inside the panel's parent (the
// viewport) by moving the panel; follows the panel when it is moved, resized
// or scrolled by the wheel. The value is how far the panel is scrolled from
// its start: the panel sits at minus the value along the axis. The panel is
// not owned and must outlive the bar.
class scroll_bar : public widget {
public:
    scroll_bar(scroll_type type, bool buttons);
    ~scroll_bar() override;

    // Moves the panel back to its start and starts following it; null stops
    // scrolling. The bar as its own panel is a programming error.
    void set_scroll_panel(widget* scrolled);
    void update_bar();

    // Unless exact, delta and value are cut to whole steps (towards zero).
    // The panel stays between its start and its end.
    void scroll(int delta, bool exact);
    void set_value(int new_value, bool exact);
    // As set_value, then value changed with the value asked for.
    void change_value(int new_value, bool exact);
    // As scroll, then value changed with the value reached.
    void change_scroll(int delta, bool exact);

    void mouse_wheel(const event_info& info);
    void mouse_down(const event_info& info);
    void mouse_up(const event_info& info);
    void mouse_move(const event_info& info);
    void resize();
    void scroll_panel_parent_resize();
    void draw();

    int get_value() const { return value; }
    int get_range() const { return range; }
    float get_ratio() const { return ratio; }
    bool is_dragging() const { return dragging; }
    const ivec4& get_thumb_rect() const { return thumb_rect; }
    const ivec4& get_first_button_rect() const { return first_button_rect; }
    const ivec4& get_second_button_rect() const { return second_button_rect; }
    widget* get_scroll_panel() const { return panel; }

    // The arrow buttons' step and the unit drags snap to.
    std::int32_t step = 10;

protected:
    virtual void draw_buttons(const ivec4& area, bool first);
    virtual void draw_bar(const ivec4& area);
    virtual void draw_background(const ivec4& area);

private:
    void on_create();
    bool scrolls() const;
    // The button size along the axis; 0 without buttons.
    int button_length() const;
    void move_panel(int position);
    void forget_panel_handlers();

    scroll_type type;
    bool buttons;
    bitmap arrow_image;
    ivec4 thumb_rect{0, 0, 0, 0};
    ivec4 first_button_rect{0, 0, 0, 0};
    ivec4 second_button_rect{0, 0, 0, 0};
    bool dragging = false;
    _vec2<int> drag_offset{0, 0};
    std::int32_t value = 0;
    std::int32_t range = 0;
    float ratio = 0.0f;
    widget* panel = nullptr;
    // What the bar registered on the panel and its parent, so that another
    // panel replaces them.
    std::vector<std::uint32_t> panel_handler_ids;
};

}  // namespace qvsdk::ui
