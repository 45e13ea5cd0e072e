/*
 * Scrolls a panel by rewriting the position of its rectangle inside its parent, and draws a thumb
 * whose place and length mirror that. Presses, drags, button releases and the wheel go through
 * change_value or change_scroll to set_value or scroll, and from there to move_panel. None of
 * these write value, range or ratio: update_bar alone derives them from the rectangles of the
 * panel and its parent, and the handlers that set_scroll_panel puts on the panel run it.
 */
#include "scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "widget_style.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/image_stream.h"
#include "qvsdk/ui/mouse.h"
#include "qvsdk/utils/qv_assert.h"

namespace qvsdk::ui {

namespace {

// Position and length along the axis of a rectangle, and a rectangle with
// its position along the axis replaced.
int position_along(const ivec4& r, bool vertical)
{
    return vertical ? r.y : r.x;
}

int length_along(const ivec4& r, bool vertical)
{
    return vertical ? r.height : r.width;
}

ivec4 placed_along(ivec4 r, bool vertical, int position)
{
    (vertical ? r.y : r.x) = position;
    return r;
}

// Both edges count, so {0, 0, 10, 10} holds the point 10, 10, and an empty rectangle still holds
// its own corner.
bool inside(const ivec4& r, const _vec2<int>& p)
{
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// A value cut to whole steps, towards zero; a step of 0 cuts nothing.
int snapped(int v, int step)
{
    // The remainder takes the sign of v: with step 10, 37 gives 37 - 7 = 30 and -37 gives -37 + 7
    // = -30.
    return step != 0 ? v - v % step : v;
}

// The detour through 32 bits keeps a negative number from filling the upper half: -1 travels as
// 0xFFFFFFFF, and the receiver gets it back from the low 32 bits.
std::uint64_t event_int(int v)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v));
}

}  // namespace

scroll_bar::scroll_bar(scroll_type new_type, bool with_buttons) : type(new_type), buttons(with_buttons)
{
    event_manager::instance().add_event(this, this, event_type::create, [this](const event_info&) { on_create(); });
    set_name("scroll_bar");
}

scroll_bar::~scroll_bar() = default;

void scroll_bar::on_create()
{
    event_manager& events = event_manager::instance();
    events.add_event(this, this, event_type::draw, [this](const event_info&) { draw(); });
    events.add_event(this, this, event_type::mouse_down, [this](const event_info& info) { mouse_down(info); });
    events.add_event(this, this, event_type::mouse_up, [this](const event_info& info) { mouse_up(info); });
    events.add_event(this, this, event_type::mouse_move, [this](const event_info& info) { mouse_move(info); });
    events.add_event(this, this, event_type::mouse_wheel, [this](const event_info& info) { mouse_wheel(info); });
    events.add_event(this, this, event_type::resized, [this](const event_info&) { resize(); });
    resize();
}

bool scroll_bar::scrolls() const
{
    return type == scroll_type::vertical || type == scroll_type::horizontal;
}

// Reads first_button_rect, so resize has to set that rectangle before it calls this.
int scroll_bar::button_length() const
{
    return length_along(first_button_rect, type == scroll_type::vertical);
}

void scroll_bar::forget_panel_handlers()
{
    for (const std::uint32_t id : panel_handler_ids)
        event_manager::instance().remove_event(id);
    panel_handler_ids.clear();
}

void scroll_bar::set_scroll_panel(widget* scrolled)
{
    QV_ASSERT(scrolled != this && "Scroll panel is set o it's own.");
    // Comes before the new panel is stored: handlers left on the old panel would go on driving
    // this bar.
    forget_panel_handlers();
    panel = scrolled;
    if (panel != nullptr) {
        // Done before the handlers below exist, so this move does not reach update_bar through
        // them; the call at the end does that work once.
        panel->set_rect(placed_along(panel->get_rect(), type == scroll_type::vertical, 0));
        event_manager& events = event_manager::instance();
        panel_handler_ids = {
            events.add_event(panel, this, event_type::resized, [this](const event_info&) { update_bar(); }),
            events.add_event(panel, this, event_type::moved, [this](const event_info&) { update_bar(); }),
            events.add_event(panel, this, event_type::mouse_wheel,
                             [this](const event_info& info) { mouse_wheel(info); }),
        };
        // The parent is looked up only here. A panel that gets another parent later needs a new
        // call for that parent's size to be followed.
        if (widget* viewport = panel->get_parent()) {
            panel_handler_ids.push_back(events.add_event(viewport, this, event_type::resized,
                                                         [this](const event_info&) { scroll_panel_parent_resize(); }));
        }
    }
    update_bar();
}

void scroll_bar::resize()
{
    const int w = get_rect().width;
    const int h = get_rect().height;
    first_button_rect = second_button_rect = {0, 0, 0, 0};
    if (type == scroll_type::vertical) {
        // Buttons are squares as wide as the bar is thick. A vertical bar of 10 by 100 gets them
        // at 0 and 90, which leaves 100 - 2 * 10 = 80 for the thumb's track.
        if (buttons) {
            first_button_rect = {0, 0, w, w};
            second_button_rect = {0, h - w, w, w};
        }
        const int b = button_length();
        thumb_rect = {0, b, w, h - 2 * b};
    } else if (type == scroll_type::horizontal) {
        if (buttons) {
            first_button_rect = {0, 0, h, h};
            second_button_rect = {w - h, 0, h, h};
        }
        const int b = button_length();
        thumb_rect = {b, 0, w - 2 * b, h};
    }
    update_bar();
}

void scroll_bar::update_bar()
{
    if (!scrolls()) {
        update(false);
        return;
    }
    const bool vertical = type == scroll_type::vertical;
    const int w = get_rect().width;
    const int h = get_rect().height;
    const int b = button_length();
    const int bar_length = vertical ? h : w;
    const int track = bar_length - 2 * b;
    widget* viewport = panel != nullptr ? panel->get_parent() : nullptr;
    // With nothing to scroll against, the thumb fills the track, while value, range and ratio keep
    // what they last held.
    if (viewport == nullptr) {
        thumb_rect = vertical ? ivec4{0, b, w, track} : ivec4{b, 0, track, h};
        update(false);
        return;
    }

    const int position = position_along(panel->get_rect(), vertical);
    // The range is the part of the panel that does not fit: a panel of 340 in a viewport of 100
    // gives 240. At position -40 the value is then 40.
    range = std::max(0, length_along(panel->get_rect(), vertical) - length_along(viewport->get_rect(), vertical));
    value = std::min(range, -position);
    // The thumb gives up one pixel for each pixel of range until it reaches the theme's minimum;
    // up to there the ratio is 1. With a track of 80, a minimum of 20 and a range of 240, the
    // thumb is 20 long and the ratio is (80 - 20) / 240 = 0.25, so value 40 puts it 10 pixels down
    // the track.
    const int thumb_length = std::max(get_theme().get_style_value<int>("scroll_min_size"), track - range);
    ratio = range != 0 ? static_cast<float>(track - thumb_length) / static_cast<float>(range) : 0.0f;
    const int start = b + static_cast<int>(static_cast<float>(value) * ratio);
    thumb_rect = vertical ? ivec4{0, start, w, thumb_length} : ivec4{start, 0, thumb_length, h};

    // Pulls the panel back to its end when the thumb would stick out of the bar, or when the panel
    // lies further back than the range allows, as after it has become shorter. In the second case
    // value has already been cut to the range.
    if (start + thumb_length > bar_length)
        change_value(range, true);
    else if (range < -position)
        change_value(value, true);
    update(false);
}

// Needs a panel; its callers check for one first.
void scroll_bar::move_panel(int position)
{
    panel->set_rect(placed_along(panel->get_rect(), type == scroll_type::vertical, position));
}

void scroll_bar::scroll(int delta, bool exact)
{
    if (panel == nullptr || !scrolls())
        return;
    if (!exact)
        delta = snapped(delta, step);
    const int position = position_along(panel->get_rect(), type == scroll_type::vertical);
    // A positive delta moves the panel towards its start and so lowers the value. With range 240,
    // position -40, step 10 and an inexact delta of 25, the delta becomes 20 and the panel goes to
    // -20. The limits come from the range of the last update_bar.
    move_panel(std::max(-range, std::min(0, position + delta)));
}

void scroll_bar::set_value(int new_value, bool exact)
{
    if (panel == nullptr || !scrolls())
        return;
    if (!exact)
        new_value = snapped(new_value, step);
    // Negative values become 0, and the outer limit holds the end: 300 with a range of 240 gives
    // -240.
    move_panel(std::max(-range, -std::max(new_value, 0)));
}

void scroll_bar::change_value(int new_value, bool exact)
{
    set_value(new_value, exact);
    event_manager::instance().fire_event(this, event_type::value_changed, event_int(new_value));
}

void scroll_bar::change_scroll(int delta, bool exact)
{
    scroll(delta, exact);
    // scroll does not write value itself; the number sent is what update_bar last derived from the
    // panel's position.
    event_manager::instance().fire_event(this, event_type::value_changed, event_int(value));
}

void scroll_bar::mouse_wheel(const event_info& info)
{
    change_scroll(static_cast<int>(event_double(info.value)), true);
}

void scroll_bar::mouse_down(const event_info& info)
{
    if (info.value != 0 || !scrolls())
        return;
    const bool vertical = type == scroll_type::vertical;
    const _vec2<int> p = mouse::get_position(this);
    // How far the thumb has travelled from the start of its track. Taking it off the pointer
    // position gives an offset that stays right for the whole drag, however often value changes
    // meanwhile.
    const int moved = static_cast<int>(static_cast<float>(value) * ratio);
    if (inside(thumb_rect, p)) {
        dragging = true;
        drag_offset = {p.x - moved, p.y - moved};
        mouse::capture_widget(*this);
        return;
    }
    const int a = vertical ? p.y : p.x;
    // The arrow buttons act on release, in mouse_up. Without buttons their rectangles are empty at
    // 0, and the second test would swallow every press from 0 on, hence the check of buttons
    // first.
    if (buttons && (a <= position_along(first_button_rect, vertical) + button_length() ||
                    a >= position_along(second_button_rect, vertical)))
        return;
    const int t = position_along(thumb_rect, vertical);
    const int l = length_along(thumb_rect, vertical);
    // Turns pixels of thumb travel into a value, the reverse of value * ratio in update_bar. The
    // ratio is 0 when there is no range or the thumb fills the track, and must not be divided by.
    const auto value_at = [this](int along) {
        return ratio != 0.0f ? static_cast<int>(static_cast<float>(along) / ratio) : 0;
    };
    if (a < t)
        change_value(value_at(a), true);
    else if (a > t + l)
        change_value(value_at(a - l), true);
}

void scroll_bar::mouse_move(const event_info&)
{
    if (!dragging)
        return;
    const bool vertical = type == scroll_type::vertical;
    const _vec2<int> p = mouse::get_position(this);
    // If value 40 at ratio 0.25 was gripped at 25, the offset is 25 - 10 = 15; with the pointer
    // now at 30 the travel is 15 and the value asked for 15 / 0.25 = 60. It is not exact, so it is
    // cut to whole steps.
    const int travelled = vertical ? p.y - drag_offset.y : p.x - drag_offset.x;
    change_value(ratio != 0.0f ? static_cast<int>(static_cast<float>(travelled) / ratio) : 0, false);
}

void scroll_bar::mouse_up(const event_info& info)
{
    if (info.value != 0)
        return;
    // A release that ends a drag stops here, so letting go over an arrow button does not also
    // scroll by a step.
    if (dragging) {
        mouse::release_widget(*this);
        dragging = false;
        return;
    }
    if (panel == nullptr || !buttons)
        return;
    const _vec2<int> p = mouse::get_position(this);
    // The first button adds to the panel's position and so lowers the value: from -40 with step 10
    // the panel goes to -30.
    if (inside(first_button_rect, p))
        change_scroll(step, true);
    else if (inside(second_button_rect, p))
        change_scroll(-step, true);
}

void scroll_bar::scroll_panel_parent_resize()
{
    widget* viewport = panel != nullptr ? panel->get_parent() : nullptr;
    if (viewport == nullptr || !scrolls())
        return;
    const bool vertical = type == scroll_type::vertical;
    const int position = position_along(panel->get_rect(), vertical);
    const int end = length_along(panel->get_rect(), vertical) + position;
    const int room = length_along(viewport->get_rect(), vertical);
    // When the viewport has grown past the panel's end, the panel follows to close the gap, but
    // not beyond its start. A panel of 340 at -240 ends at 100; in a viewport of 150 it moves by
    // 50 to -190.
    if (position < 0 && room > end)
        move_panel(std::min(0, position + (room - end)));
    // The range depends on the viewport's length, so the thumb needs new numbers even when the
    // panel stayed where it was.
    update_bar();
}

void scroll_bar::draw()
{
    if (!scrolls())
        return;
    draw_background(get_rect());
    draw_bar(thumb_rect);
    if (buttons) {
        draw_buttons(first_button_rect, true);
        draw_buttons(second_button_rect, false);
    }
}

void scroll_bar::draw_background(const ivec4& area)
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    d->set_brush_color(get_theme().get_style_value<vec4>("scroll_back_color"));
    // Only the size of the area is used, because drawing starts at the bar's own corner, as
    // thumb_rect and the button rectangles do.
    d->draw_rect({0, 0, area.width, area.height});
}

namespace {

void select_line(drawer& d, const theme& t, style_key color)
{
    d.set_pen_style(pen_style::solid, draw_aliasing::aliased);
    d.set_pen_color(t.get_style_value<vec4>(color), 1.0f);
}

}  // namespace

void scroll_bar::draw_bar(const ivec4& area)
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    const theme& t = get_theme();
    d->set_brush_color(t.get_style_value<vec4>("scroll_bar_back_color"));
    d->draw_rect(area);
    select_line(*d, t, "scroll_bar_line_color");
    // Three grip lines across the middle of the thumb.
    for (const int offset : {-3, 0, 3}) {
        if (type == scroll_type::vertical) {
            const int y = area.y + area.height / 2 + offset;
            d->draw_line({4, y}, {area.width - 4, y});
        } else {
            const int x = area.x + area.width / 2 + offset;
            d->draw_line({x, 4}, {x, area.height - 4});
        }
    }
}

void scroll_bar::draw_buttons(const ivec4& area, bool first)
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    const theme& t = get_theme();
    const bool vertical = type == scroll_type::vertical;
    d->set_brush_color(t.get_style_value<vec4>("scroll_button_back_color"));
    d->draw_rect(area);
    select_line(*d, t, "scroll_button_line_color");
    if (vertical)
        d->draw_line({area.x, area.y}, {area.x + area.width, area.y});
    else
        d->draw_line({area.x, area.y}, {area.x, area.y + area.height});

    // Loaded at the first draw that finds an image in the theme, then kept. Without one the button
    // shows just its face and line, and the next draw asks again.
    if (!arrow_image.is_loaded()) {
        const image_stream arrows = t.get_style_value<image_stream>("scroll_button_arrow_image");
        if (arrows.data == nullptr || arrows.size == 0)
            return;
        arrow_image.load_image(arrows);
    }
    // The 8 by 8 sheet holds the arrows of both buttons: top and bottom
    // halves for a vertical bar, left and right halves for a horizontal one.
    if (vertical) {
        // Centres the 8 by 4 arrow by going back half its size: in a 10 by 10 button at 0, 90 it
        // lands at 1, 93.
        d->draw_image(_vec2<int>{area.x + area.width / 2 - 4, area.y + area.height / 2 - 2}, arrow_image,
                      first ? ivec4{0, 0, 8, 4} : ivec4{0, 4, 8, 4});
    } else {
        d->draw_image(_vec2<int>{area.x + area.width / 2 - 2, area.y + area.height / 2 - 4}, arrow_image,
                      first ? ivec4{0, 0, 4, 8} : ivec4{4, 0, 4, 8});
    }
}

}  // namespace qvsdk::ui
