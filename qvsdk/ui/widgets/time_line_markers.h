#pragma once

#include <cstdint>

#include "image_strip.h"
#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/widget.h"

namespace qvsdk::ui {

class time_line;

// The child widgets a time line draws with. Each reads its "timeline_" keys
// from its parent's theme (its own when it has no parent) and decodes its
// image strip once.

// The current-frame marker: a one-unit line with an optional image on top.
class time_line_indicator : public widget {
public:
    time_line_indicator();
    ~time_line_indicator() override;

    // Nothing in the toolkit sets it; it picks the hover colour and frame 1.
    void set_highlighted(bool value);

private:
    void draw();
    void mouse_enter(bool inside);

    image_strip image;
    ivec4 image_rect{0, 0, 0, 0};
    bool highlighted = false;
};

// The loop range: a tinted band with its ends marked. A press on it acts as a
// press on the time line.
class time_line_loop_mark : public widget {
public:
    time_line_loop_mark();
    ~time_line_loop_mark() override;

private:
    void draw();
    void mouse_down(const event_info& info);

    image_strip image;
};

// One keyframe. The time line owns it, selects it on a press and, when
// keyframes are editable, lets the user drag it to another frame: the drag
// starts once the pointer has moved more than 3 units, snaps to frame cells
// and reports value_changed (37) with the frame before the drag as value,
// state before at the start and after at the drop.
class time_line_keyframe : public widget {
public:
    time_line_keyframe(int frame, time_line& owner);
    ~time_line_keyframe() override;

    void set_selected(bool value);
    void set_editable(bool value) { editable = value; }
    // Moves the keyframe to another frame; with notify, reports it as a drop.
    void set_id(int new_frame, bool notify);

    int get_frame() const { return frame; }
    int get_previous_frame() const { return previous_frame; }
    bool is_selected() const { return selected; }
    bool is_editable() const { return editable; }
    bool is_dragging() const { return dragging; }

private:
    void draw();
    void mouse_down(const event_info& info);
    void mouse_move();
    void mouse_up(const event_info& info);
    int key_width() const;

    image_strip image;
    ivec4 image_rect{0, 0, 0, 0};
    bool pressed = false;
    bool dragging = false;
    _vec2<int> press_point{0, 0};
    _vec2<int> start_position{0, 0};
    bool selected = false;
    bool editable = true;
    int frame;
    int previous_frame;
    time_line& owner;
};

}  // namespace qvsdk::ui
