/*
 * Draws the widgets that lie on a time line, namely its indicator, loop mark and keyframes, and
 * handles the mouse on them. They register their handlers when their create event arrives and take
 * colours and images from the parent's theme. The indicator and the loop mark are placed by the
 * ruler. A keyframe holds its own frame and asks the ruler for the mapping while it is dragged; it
 * reports value_changed at the start and at the end of the drag, and the frames in between are set
 * silently.
 */
#include "time_line_markers.h"

#include <cstdlib>
#include <functional>

#include "time_line.h"
#include "widget_style.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/mouse.h"

namespace qvsdk::ui {

namespace {

// The parent's theme goes first, so that values set on the ruler reach its markers; a marker
// without a parent uses its own.
const theme& style_of(const widget& marker)
{
    const widget* parent = marker.get_parent();
    return parent != nullptr ? parent->get_theme() : marker.get_theme();
}

void on_create(widget& marker, std::function<void()> registrations)
{
    event_manager::instance().add_event(&marker, &marker, event_type::create,
                                        [registrations = std::move(registrations)](const event_info&) {
                                            registrations();
                                        });
}

// A marker's picture: one frame of its strip, decoded once and centred at
// the top (frame 1 when highlighted and the strip has it); without image data
// a bar of the brush colour.
void draw_marker_image(drawer& d, image_strip& image, ivec4& image_rect, const image_stream& stream, int width,
                       bool highlighted)
{
    if (stream.data == nullptr || stream.size == 0) {
        d.draw_rect({0, 0, width, 7});
        return;
    }
    // Once decoded, the image is kept for later draws, and image_rect is worked out along with it:
    // a frame 7 wide in a marker of 11 starts at x 2.
    if (!image.is_loaded() && image.load(stream)) {
        const _vec2<int> frame = image.frame_size();
        image_rect = {(width - frame.x) / 2, 0, frame.x, frame.y};
    }
    const std::uint32_t row = highlighted && image.frame_count() >= 2 ? 1 : 0;
    d.draw_image(_vec2<int>{image_rect.x, image_rect.y}, image.get_bitmap(), image.frame_source(row));
}

}  // namespace

time_line_indicator::time_line_indicator()
{
    on_create(*this, [this] {
        event_manager& events = event_manager::instance();
        events.add_event(this, this, event_type::draw, [this](const event_info&) { draw(); });
        events.add_event(this, this, event_type::mouse_enter, [this](const event_info&) { mouse_enter(true); });
        events.add_event(this, this, event_type::mouse_leave, [this](const event_info&) { mouse_enter(false); });
    });
}

time_line_indicator::~time_line_indicator() = default;

void time_line_indicator::set_highlighted(bool value)
{
    highlighted = value;
    update(false);
}

void time_line_indicator::mouse_enter(bool inside)
{
    // Hovering changes only the cursor; colour and picture follow the highlighted flag.
    mouse::set_cursor(inside ? cursor::size_left_right : cursor::arrow);
}

void time_line_indicator::draw()
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    const theme& t = style_of(*this);
    const int w = get_rect().width;
    const int h = get_rect().height;
    d->set_brush_color(
        t.get_style_value<vec4>(either(highlighted, "timeline_indicator_color_hover", "timeline_indicator_color_normal")));
    // The ruler puts the left edge at target - w / 2, so this column falls on the target itself:
    // width 11 and target 100 give 95 + 5.
    d->draw_rect({w / 2, 0, 1, h});
    draw_marker_image(*d, image, image_rect, t.get_style_value<image_stream>("timeline_indicator_image"), w,
                      highlighted);
}

time_line_loop_mark::time_line_loop_mark()
{
    on_create(*this, [this] {
        event_manager& events = event_manager::instance();
        events.add_event(this, this, event_type::draw, [this](const event_info&) { draw(); });
        events.add_event(this, this, event_type::mouse_down, [this](const event_info& info) { mouse_down(info); });
    });
}

time_line_loop_mark::~time_line_loop_mark() = default;

void time_line_loop_mark::mouse_down(const event_info& info)
{
    // The mark covers part of the ruler, so a press on it is passed on to the parent, where it
    // moves the indicator like a press beside the mark.
    if (widget* parent = get_parent())
        event_manager::instance().fire_event(parent, info.type, info.state, info.value);
}

void time_line_loop_mark::draw()
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    const theme& t = style_of(*this);
    const int w = get_rect().width;
    const int h = get_rect().height;
    d->set_brush_color(t.get_style_value<vec4>("timeline_loop_back_color"));
    d->draw_rect({0, 0, w, h});

    const image_stream stream = t.get_style_value<image_stream>("timeline_loop_mark_image");
    if (stream.data != nullptr && stream.size != 0 && image.load(stream)) {
        const _vec2<int> frame = image.frame_size();
        // The picture holds both end pieces side by side. With a frame 20 wide on a mark of 200,
        // the left half goes to x 0 and the right half to 190.
        const int half = frame.x / 2;
        d->draw_image(_vec2<int>{0, 0}, image.get_bitmap(), ivec4{0, 0, half, frame.y});
        d->draw_image(_vec2<int>{w - half, 0}, image.get_bitmap(), ivec4{half, 0, half, frame.y});
    }
    d->set_pen_color(t.get_style_value<vec4>("timeline_loop_mark_color"), 1.0f);
    d->set_pen_style(pen_style::solid, draw_aliasing::aliased);
    d->draw_line({0, 0}, {0, h});
    d->draw_line({w - 1, 0}, {w - 1, h});
}

// previous_frame is the frame that the next report gives as the old one, and starts equal to
// frame. owner is a reference, so the time line must outlive its keyframes.
time_line_keyframe::time_line_keyframe(int frame, time_line& owner)
    : frame(frame), previous_frame(frame), owner(owner)
{
    on_create(*this, [this] {
        event_manager& events = event_manager::instance();
        events.add_event(this, this, event_type::draw, [this](const event_info&) { draw(); });
        events.add_event(this, this, event_type::mouse_down, [this](const event_info& info) { mouse_down(info); });
        events.add_event(this, this, event_type::mouse_up, [this](const event_info& info) { mouse_up(info); });
        events.add_event(this, this, event_type::mouse_move, [this](const event_info&) { mouse_move(); });
    });
}

time_line_keyframe::~time_line_keyframe() = default;

int time_line_keyframe::key_width() const
{
    return style_of(*this).get_style_value<_vec2<int>>("timeline_key_mark_size").x;
}

void time_line_keyframe::set_selected(bool value)
{
    selected = value;
    if (value && get_parent() != nullptr)
        bring_to_front();
    update(false);
}

void time_line_keyframe::set_id(int new_frame, bool notify)
{
    if (new_frame != frame) {
        frame = new_frame;
        const ivec4& r = get_rect();
        set_rect({owner.get_frame_pos(frame) - key_width() / 2, r.y, r.width, r.height});
        if (widget* parent = get_parent())
            parent->update(false);
    }
    // previous_frame moves on only with a report, so silent changes add up: from 10, set_id(20,
    // false) and then set_id(30, true) report 10 as the previous frame.
    if (notify) {
        event_manager::instance().fire_event(this, event_type::value_changed, event_state::after,
                                             static_cast<std::uint64_t>(static_cast<std::uint32_t>(previous_frame)));
        previous_frame = frame;
    }
}

void time_line_keyframe::mouse_down(const event_info& info)
{
    if (info.value != mouse::left)
        return;
    mouse::capture_widget(*this);
    if (const widget* parent = get_parent()) {
        // Measured in the parent, because the keyframe itself moves under the pointer during a
        // drag.
        press_point = mouse::get_position(parent);
        start_position = {get_rect().x, get_rect().y};
        pressed = true;
    }
}

void time_line_keyframe::mouse_move()
{
    widget* parent = get_parent();
    if (parent == nullptr)
        return;
    const _vec2<int> p = mouse::get_position(parent);
    const auto previous = static_cast<std::uint64_t>(static_cast<std::uint32_t>(previous_frame));
    // A drag starts once the pointer is at least 4 units away on either axis, so a click with a
    // slight shake only selects. The before event goes out while the frame is still the old one.
    // editable is tested just here, so a drag under way goes on if it is switched off.
    if (editable && pressed && !dragging &&
        (std::abs(p.x - press_point.x) > 3 || std::abs(p.y - press_point.y) > 3)) {
        dragging = true;
        event_manager::instance().fire_event(this, event_type::value_changed, event_state::before, previous);
    }
    if (!dragging)
        return;
    const int half = key_width() / 2;
    // The wanted centre is the old left edge plus the pointer's way plus half the width, which
    // keeps the grip point: left edge 95, pressed at 97, now at 112 and half 5 give 115. That is
    // then snapped to a frame's position.
    const int snapped = owner.get_fixed_pos(p.x - press_point.x + start_position.x + half);
    const int f = owner.get_frame(snapped);
    if (f != frame) {
        frame = f;
        const ivec4& r = get_rect();
        set_rect({snapped - half, r.y, r.width, r.height});
        parent->update(false);
    }
}

void time_line_keyframe::mouse_up(const event_info& info)
{
    if (info.value != mouse::left || mouse::get_captured_widget() != this)
        return;
    mouse::release_widget(*this);
    if (dragging) {
        // Sent even when the keyframe came back to the frame it started from. previous_frame is
        // updated after the event, which still needs the old one.
        event_manager::instance().fire_event(this, event_type::value_changed, event_state::after,
                                             static_cast<std::uint64_t>(static_cast<std::uint32_t>(previous_frame)));
        previous_frame = frame;
    }
    pressed = false;
    dragging = false;
}

void time_line_keyframe::draw()
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    const theme& t = style_of(*this);
    d->set_brush_color(
        t.get_style_value<vec4>(either(selected, "timeline_key_mark_color_hover", "timeline_key_mark_color_normal")));
    draw_marker_image(*d, image, image_rect, t.get_style_value<image_stream>("timeline_key_mark_image"),
                      get_rect().width, selected);
}

}  // namespace qvsdk::ui
