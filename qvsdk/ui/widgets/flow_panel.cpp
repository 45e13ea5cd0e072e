/*
 * Arranges children, fixed spans and flexible gaps one after another along a single axis, in the
 * order they were added. Child events keep the item list current, and organize turns it into
 * positions: it takes the minimum size, divides the remaining length among the flex items, and
 * places each visible child. Resize and visibility events lead back to organize where the layout
 * depends on them. The items hold plain child pointers, and nothing here deletes a child.
 */
#include "flow_panel.h"

#include <algorithm>

#include "widget_style.h"
#include "qvsdk/ui/event_manager.h"

namespace qvsdk::ui {

flow_panel::flow_panel(flow_type new_type, bool fills, bool fits, bool stretches, bool tracks)
    : type(new_type), stretch_children(stretches), fill_parent(fills), fit_content(fits), track_children(tracks)
{
    event_manager::instance().add_event(this, this, event_type::create, [this](const event_info&) { on_create(); });
    set_name("flow_panel");
    set_background({0.0f, 0.0f, 0.0f, 0.0f});
}

flow_panel::~flow_panel() = default;

void flow_panel::on_create()
{
    event_manager& events = event_manager::instance();
    events.add_event(this, this, event_type::child_added, [this](const event_info& info) { child_added(info); });
    events.add_event(this, this, event_type::child_removed, [this](const event_info& info) { child_removed(info); });
    events.add_event(this, this, event_type::draw, [this](const event_info&) { draw(); });
    events.add_event(this, this, event_type::resized, [this](const event_info& info) { resize(info); });
    if (fill_parent) {
        events.add_event(this, this, event_type::parent_resized, [this](const event_info&) { parent_resize(); });
        // Fills the parent at once instead of waiting for its first resize.
        parent_resize();
    }
}

// Records the span without moving anything; it takes effect at the next organize.
void flow_panel::add_span(int length)
{
    items.push_back({nullptr, length, item_kind::span, false});
}

void flow_panel::add_flex()
{
    items.push_back({nullptr, 0, item_kind::flex, true});
    has_flex = true;
}

// Adds lengths along the flow and takes the largest child across it. In a vertical panel, children
// of 80 by 20 and 60 by 30 with a span of 5 give 80 by 55.
_vec2<int> flow_panel::get_min_size() const
{
    _vec2<int> size{0, 0};
    for (const item& it : items) {
        if (it.kind == item_kind::span) {
            (is_vertical() ? size.y : size.x) += it.length;
        } else if (it.kind == item_kind::child) {
            const ivec4& c = it.child->get_rect();
            if (is_vertical()) {
                size.y += c.height;
                size.x = std::max(size.x, c.width);
            } else {
                size.x += c.width;
                size.y = std::max(size.y, c.height);
            }
        }
    }
    return size;
}

void flow_panel::organize()
{
    // A copy, because the size from before the layout is still compared at the end.
    const ivec4 r = get_rect();
    const _vec2<int> least = get_min_size();
    const auto shares = static_cast<int>(std::count_if(items.begin(), items.end(), [](const item& it) { return it.flex; }));
    // The check for shares avoids a division by zero, and whole division drops the remainder: 45
    // spare pixels for 2 shares give 22 each.
    const int flex_width = shares > 0 ? (r.width - least.x) / shares : 0;
    const int flex_height = shares > 0 ? (r.height - least.y) / shares : 0;
    const bool vertical = is_vertical();
    const int flex_length = vertical ? flex_height : flex_width;

    int p = 0;
    for (const item& it : items) {
        switch (it.kind) {
        case item_kind::span:
            p += it.length;
            break;
        case item_kind::flex:
            p += flex_length;
            break;
        case item_kind::child: {
            // A hidden child does not advance the position, so the ones after it close up.
            if (!it.child->is_visible(false))
                break;
            const ivec4 c = it.child->get_rect();
            // A flex child gets its share on top of its own length, unlike a flex gap, which is
            // nothing but the share.
            const int length = (vertical ? c.height : c.width) + (it.flex ? flex_length : 0);
            const int across = stretch_children ? (vertical ? r.width : r.height) : (vertical ? c.width : c.height);
            it.child->set_rect(vertical ? ivec4{c.x, p, across, length} : ivec4{p, c.y, length, across});
            p += length;
            break;
        }
        }
    }

    // The comparison avoids setting the same size again on each pass.
    if (fit_content && p != (vertical ? r.height : r.width)) {
        ivec4 fitted = r;
        (vertical ? fitted.height : fitted.width) = std::max(p, 0);
        set_rect(fitted);
    }
}

void flow_panel::child_added(const event_info& info)
{
    widget* child = reinterpret_cast<widget*>(static_cast<std::uintptr_t>(info.value));
    // A nested panel across the flow that fills its parent shares the free space.
    const auto* nested = dynamic_cast<const flow_panel*>(child);
    // For example, a horizontal panel that fills its parent takes a share of the height inside a
    // vertical one.
    const bool flex = nested != nullptr && nested->type != type && nested->fill_parent;
    items.push_back({child, 0, item_kind::child, flex});
    if (flex)
        has_flex = true;
    // An untracked child is still placed, but its own changes start no new layout.
    if (!track_children)
        return;
    event_manager& events = event_manager::instance();
    child_handler_ids[child] = {
        events.add_event(child, this, event_type::resized, [this](const event_info& e) { child_resize(e); }),
        events.add_event(child, this, event_type::hidden, [this](const event_info& e) { child_visibility(e); }),
        events.add_event(child, this, event_type::shown, [this](const event_info& e) { child_visibility(e); }),
    };
}

void flow_panel::child_removed(const event_info& info)
{
    const widget* child = reinterpret_cast<const widget*>(static_cast<std::uintptr_t>(info.value));
    items.erase(std::remove_if(items.begin(), items.end(),
                               [child](const item& it) { return it.kind == item_kind::child && it.child == child; }),
                items.end());
    // Counted afresh, because the removed child may have been the last flex item, while a gap from
    // add_flex still keeps this true.
    has_flex = std::any_of(items.begin(), items.end(), [](const item& it) { return it.flex; });
}

void flow_panel::draw()
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    d->set_brush_color(get_theme().get_style_value<vec4>("default_back_color"));
    d->draw_rect({0, 0, get_rect().width, get_rect().height});
}

void flow_panel::resize(const event_info& info)
{
    // Without stretching or flex items, no position depends on the panel's size, so the layout can
    // stay.
    const bool changed = get_rect().width != event_low(info.value) || get_rect().height != event_high(info.value);
    if (changed && (stretch_children || has_flex))
        organize();
}

void flow_panel::parent_resize()
{
    const widget* parent = get_parent();
    if (parent != nullptr && (type == flow_type::vertical || type == flow_type::horizontal)) {
        const ivec4& outer = parent->get_rect();
        ivec4 r = get_rect();
        // The width always follows the parent, the height just when a flex item can absorb it. In
        // a parent of 200 by 300, a panel at 10, 20 becomes 190 wide and, with flex, 280 high.
        if (is_vertical()) {
            r.width = outer.width - r.x;
            if (has_flex)
                r.height = outer.height - r.y;
        } else {
            r.height = outer.height - r.y;
            if (has_flex)
                r.width = outer.width - r.x;
        }
        set_rect(r);
    }
    organize();
}

void flow_panel::child_resize(const event_info& info)
{
    const auto* child = dynamic_cast<const widget*>(info.sender);
    if (child == nullptr)
        return;
    const ivec4& c = child->get_rect();
    const bool width_changed = c.width != event_low(info.value);
    const bool height_changed = c.height != event_high(info.value);
    // In a vertical panel a change of width alone moves no sibling, so it is ignored.
    if (height_changed || (!is_vertical() && width_changed))
        organize();
}

// Showing or hiding a child shifts those after it, so positions are worked out again.
void flow_panel::child_visibility(const event_info& info)
{
    if (dynamic_cast<const widget*>(info.sender) != nullptr)
        organize();
}

}  // namespace qvsdk::ui
