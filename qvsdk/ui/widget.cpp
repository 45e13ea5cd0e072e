/*
 * Keeps a tree of rectangles consistent and reports changes to it as events. Each widget caches
 * whether its ancestors are enabled and visible, so a change is pushed down the tree instead of
 * being looked up on each query. Geometry changes run the same way: a new size is announced to the
 * children, which then refit their anchors and may pass the change further down. Repaints, focus,
 * animation, timers and tooltips are handed to the owning window, and most of these calls do
 * nothing while there is none. Widgets must be created before rectangle changes fire events or
 * request repaints.
 */
#include "widget.h"

#include <algorithm>
#include <cstdlib>

#include "event_manager.h"
#include "native_window.h"
#include "window.h"
#include "qvsdk/utils/qv_assert.h"

namespace qvsdk::ui {

widget::widget() : widget_theme(this) {}

widget::~widget()
{
    // The window and the parent drop their pointers to this widget before the destroy event fires.
    // Children are not deleted; they only lose their parent link, so that none of them reaches
    // back into a dead parent.
    if (owner_window != nullptr)
        owner_window->remove_widget(this);
    if (parent != nullptr)
        parent->remove_child(this);
    for (widget* child : children)
        child->parent = nullptr;
    fire(event_type::destroy, 0);
}

void widget::fire(event_type type, std::uint64_t value)
{
    event_manager::instance().fire_event(this, type, value);
}

void widget::create(widget& parentWidget, const ivec4& new_rect)
{
    QV_ASSERT(!parentWidget.has_child(this) && "Double create?");
    owner_window = parentWidget.owner_window;
    parent = &parentWidget;
    // The window and parent links have to be set before this call, which registers with the window
    // and takes the inherited flags from the parent. The create event then fires before
    // add_child(), so its handlers can already use get_parent() but don't find the widget in the
    // parent's list yet.
    create(new_rect);
    fire(event_type::create, 0);
    parentWidget.add_child(this);
}

void widget::create(window& owner, const ivec4& new_rect)
{
    owner_window = &owner;
    parent = nullptr;
    create(ivec4{0, 0, new_rect.width, new_rect.height});
    fire(event_type::create, 0);
}

void widget::create(const ivec4& new_rect)
{
    rect = new_rect;
    target_rect = new_rect;
    enable(true);
    // A new widget starts with shown false, so this fires the shown event, while enable(true)
    // finds its flag already set and fires nothing. The created flag is still false here, which
    // makes widget::update() return without a repaint request.
    show(true);
    if (owner_window != nullptr)
        owner_window->add_widget(this);
    if (parent != nullptr) {
        set_parent_enable(parent->takes_input());
        set_parent_visibility(parent->is_visible(true));
    }
    created = true;
}

void widget::set_parent(widget* new_parent)
{
    parent = new_parent;
    // Only the link and the events are handled here; putting the widget in the parent's list is
    // left to add_child(). Clearing the parent fires nothing.
    if (new_parent != nullptr) {
        fire(event_type::parent_changed, reinterpret_cast<std::uintptr_t>(new_parent));
        fire(event_type::parent_resized, 0);
    }
}

bool widget::has_child(const widget* child) const
{
    return std::find(children.begin(), children.end(), child) != children.end();
}

void widget::set_name(std::string_view new_name)
{
    name.assign(new_name);
}

// A child's inherited flags are the whole chain's, not just this widget's own
// flag: a child under a disabled or hidden grandparent stays disabled or
// hidden whatever its parent does.
void widget::add_child(widget* child)
{
    child->set_parent(this);
    child->set_parent_enable(takes_input());
    child->set_parent_visibility(is_visible(true));
    children.push_back(child);
    fire(event_type::child_added, reinterpret_cast<std::uintptr_t>(child));
}

void widget::remove_child(widget* child)
{
    children.erase(std::remove(children.begin(), children.end(), child), children.end());
    child->parent = nullptr;
    // With no parent left, nothing above can disable or hide the child, so both inherited flags go
    // back to true and its own flags decide again.
    child->set_parent_enable(true);
    child->set_parent_visibility(true);
    fire(event_type::child_removed, reinterpret_cast<std::uintptr_t>(child));
    forget_child_handlers(child);
}

void widget::remove_all_children()
{
    // Iterates over a copy because a child_removed handler may change the list. Unlike in
    // remove_child(), the list is emptied only after the events, so handlers still see the removed
    // children in it.
    const std::vector<widget*> removed = children;
    for (widget* child : removed) {
        child->parent = nullptr;
        child->set_parent_enable(true);
        child->set_parent_visibility(true);
        fire(event_type::child_removed, reinterpret_cast<std::uintptr_t>(child));
    }
    for (const auto& [child, ids] : child_handler_ids) {
        for (const std::uint32_t id : ids)
            event_manager::instance().remove_event(id);
    }
    child_handler_ids.clear();
    children.clear();
}

void widget::forget_child_handlers(widget* child)
{
    const auto recorded = child_handler_ids.find(child);
    if (recorded == child_handler_ids.end())
        return;
    // The ids are moved out first because erasing the entry destroys the vector they are in.
    const std::vector<std::uint32_t> ids = std::move(recorded->second);
    child_handler_ids.erase(recorded);
    for (const std::uint32_t id : ids)
        event_manager::instance().remove_event(id);
}

void widget::enable(bool value)
{
    if (value == enabled)
        return;
    enabled = value;
    for (widget* child : std::vector<widget*>(children))
        child->set_parent_enable(takes_input());
    // Only the widget that was switched fires an event. Its descendants get new inherited flags
    // silently, so code that depends on an ancestor's state has to ask takes_input().
    fire(value ? event_type::enabled : event_type::disabled, 0);
    update(false);
}

void widget::show(bool value)
{
    if (value == shown)
        return;
    shown = value;
    for (widget* child : std::vector<widget*>(children))
        child->set_parent_visibility(is_visible(true));
    fire(value ? event_type::shown : event_type::hidden, 0);
    update(false);
}

void widget::set_parent_enable(bool value)
{
    parent_enabled = value;
    // Passes down the combined state: when a grandparent is enabled again under a parent that is
    // itself disabled, the children still receive false.
    for (widget* child : children)
        child->set_parent_enable(value && enabled);
}

void widget::set_parent_visibility(bool value)
{
    parent_visible = value;
    for (widget* child : children)
        child->set_parent_visibility(value && shown);
}

bool widget::is_visible(bool with_parents) const
{
    return with_parents ? shown && parent_visible : shown;
}

void widget::set_background(const vec4& color)
{
    widget_theme.set_style_value("default_back_color", color);
    if (is_visible(true))
        update(false);
}

void widget::focus()
{
    if (owner_window != nullptr)
        owner_window->set_focus(this, focus_cause::program);
}

bool widget::has_focus() const
{
    return owner_window != nullptr && owner_window->get_focused_widget() == this;
}

void widget::set_rect(const ivec4& new_rect)
{
    set_rect(new_rect, true);
}

void widget::set_rect(const ivec4& new_rect, bool set_target)
{
    const ivec4 old = rect;
    rect = new_rect;
    if (set_target)
        target_rect = new_rect;
    // Before creation the rectangle is only stored, without events, anchoring or repaint.
    if (!created)
        return;

    const bool resized = old.width != new_rect.width || old.height != new_rect.height;
    const bool moved = old.x != new_rect.x || old.y != new_rect.y;
    if (resized) {
        // The rectangle is already replaced when the events fire: handlers read the new one from
        // the widget and get the old size or position packed in the event value.
        const std::uint64_t old_size = pack_event_pair(old.width, old.height);
        fire(event_type::resized, old_size);
        resize_children(old_size);
    }
    if (moved) {
        const std::uint64_t old_position = pack_event_pair(old.x, old.y);
        fire(event_type::moved, old_position);
        for (widget* child : std::vector<widget*>(children))
            event_manager::instance().fire_event(child, event_type::parent_moved, old_position);
    }
    // The area the widget has left must be repainted too, or its old picture would stay on the
    // window. The update() below covers the new area.
    if ((resized || moved) && old.width > 0 && old.height > 0 && owner_window != nullptr)
        owner_window->update_rect(calculate_update_rect(old));
    update(false);
}

void widget::resize_children(std::uint64_t old_size)
{
    // A copy, since a parent_resized handler may add or remove children. Anchors are applied after
    // the event, so on an anchored axis they override a position set by the handler.
    for (widget* child : std::vector<widget*>(children)) {
        event_manager::instance().fire_event(child, event_type::parent_resized, old_size);
        child->update_anchor({rect.width, rect.height});
    }
}

void widget::update(bool flush)
{
    if (!created || owner_window == nullptr)
        return;
    if (rect.width >= 1 && rect.height >= 1)
        owner_window->update_rect(calculate_update_rect(rect));
    // An empty widget adds no area of its own, but a flush still goes to the window.
    if (flush)
        owner_window->flush_updates();
}

ivec4 widget::calculate_update_rect(const ivec4& area) const
{
    // Each step moves the area into the next ancestor's coordinates and cuts it to that ancestor.
    // An area (10, 10, 100, 50) in a parent at (20, 30) sized 80x100 becomes (30, 40, 100, 50), is
    // cut to width 70 and, with a root that is large enough, returns as (30, 40, 100, 90).
    ivec4 clipped = area;
    for (const widget* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parent) {
        const ivec4& bounds = ancestor->rect;
        clipped.x += bounds.x;
        clipped.y += bounds.y;
        const int left = std::max(clipped.x, bounds.x);
        const int top = std::max(clipped.y, bounds.y);
        const int right = std::min(clipped.x + clipped.width, bounds.x + bounds.width);
        const int bottom = std::min(clipped.y + clipped.height, bounds.y + bounds.height);
        clipped = ivec4{left, top, right - left, bottom - top};
    }
    return ivec4{clipped.x, clipped.y, clipped.x + clipped.width, clipped.y + clipped.height};
}

namespace {

// One axis of the anchoring: near is the left or top anchor, far the right or
// bottom one.
void fit_axis(std::int32_t& position, std::int32_t& extent, int parent_extent, const widget::anchor& near,
              const widget::anchor& far)
{
    // In a parent 400 wide with margins of 10, both anchors give position 10 and extent 380. The
    // far anchor alone keeps an extent of 80 and gives position 310; the near one alone only sets
    // the position. Without anchors nothing changes.
    if (far.anchored) {
        if (near.anchored) {
            position = near.margin;
            extent = parent_extent - position - far.margin;
        } else {
            position = parent_extent - extent - far.margin;
        }
    } else if (near.anchored) {
        position = near.margin;
    }
}

}  // namespace

void widget::update_anchor(const _vec2<int>& parent_size)
{
    const ivec4 old = rect;
    fit_axis(rect.x, rect.width, parent_size.x, get_anchor(anchor_type::left), get_anchor(anchor_type::right));
    fit_axis(rect.y, rect.height, parent_size.y, get_anchor(anchor_type::top), get_anchor(anchor_type::bottom));
    // A footer stretched with the window carries the buttons anchored to its
    // right edge along.
    if (old.width != rect.width || old.height != rect.height)
        resize_children(pack_event_pair(old.width, old.height));
    update(false);
}

void widget::set_anchor(anchor_type type, std::int32_t margin)
{
    QV_ASSERT(parent != nullptr && "Widget has no parent yet");
    if (parent == nullptr)
        return;
    // Takes effect at once, so the order of calls shows in between: a left anchor first moves the
    // widget, and a right anchor added later stretches it from there.
    anchors[static_cast<int>(type)] = anchor{true, margin};
    update_anchor({parent->rect.width, parent->rect.height});
}

_vec2<int> widget::calc_absolute_pos() const
{
    _vec2<int> position{0, 0};
    for (const widget* w = this; w != nullptr; w = w->parent) {
        position.x += w->rect.x;
        position.y += w->rect.y;
    }
    return position;
}

_vec2<int> widget::get_screen_pos() const
{
    _vec2<int> position = calc_absolute_pos();
    if (owner_window != nullptr) {
        const ivec4 client = owner_window->get_client_rect();
        position.x += client.x;
        position.y += client.y;
    }
    return position;
}

namespace {

// Moves a widget to one end of a list it is in.
void restack(std::vector<widget*>& siblings, widget* moved, bool to_end)
{
    const auto self = std::find(siblings.begin(), siblings.end(), moved);
    if (self == siblings.end())
        return;
    // Rotating keeps the order of the other siblings: moving b in a, b, c, d gives a, c, d, b at
    // the end or b, a, c, d at the start.
    if (to_end)
        std::rotate(self, self + 1, siblings.end());
    else
        std::rotate(siblings.begin(), self, self + 1);
}

}  // namespace

void widget::send_to_back()
{
    QV_ASSERT(parent != nullptr);
    if (parent != nullptr)
        restack(parent->children, this, false);
}

void widget::bring_to_front()
{
    QV_ASSERT(parent != nullptr);
    if (parent != nullptr)
        restack(parent->children, this, true);
}

namespace {

std::int32_t component(const ivec4& r, int i)
{
    const std::int32_t values[4] = {r.x, r.y, r.width, r.height};
    return values[i];
}

}  // namespace

void widget::set_rect_target(const ivec4& target)
{
    target_rect = target;
    // The snapping threshold per component is a tenth of the whole distance, truncated: 100 pixels
    // give 10, and fewer than 10 give 0.
    for (int i = 0; i < 4; ++i)
        animation_step[i] = static_cast<std::int32_t>(static_cast<float>(component(target, i) - component(rect, i)) * 0.1f);
    add_animation();
}

void widget::add_animation()
{
    if (owner_window != nullptr)
        owner_window->add_animation(this);
}

void widget::remove_animation()
{
    if (owner_window != nullptr)
        owner_window->remove_animation(this);
}

void widget::animate()
{
    std::int32_t next[4];
    bool within_step = true;
    for (int i = 0; i < 4; ++i) {
        const std::int32_t target = component(target_rect, i);
        // For x going from 0 to 100 with a step of 10, the ticks give 50, 75 and 88; the next half
        // is 6, within the step, so x snaps to 100. Truncation turns a remaining distance of 1
        // into a half of 0, so even a step of 0 is reached. All four components must be within
        // their steps before the move ends.
        const auto half = static_cast<std::int32_t>(static_cast<float>(target - component(rect, i)) * 0.5f);
        next[i] = target - half;
        within_step = within_step && std::abs(half) <= std::abs(animation_step[i]);
    }
    if (within_step) {
        // Stops before the final set_rect(), so that an animation started by one of its event
        // handlers is not cancelled here. The false argument keeps the target from being
        // overwritten.
        remove_animation();
        set_rect(target_rect, false);
    } else {
        set_rect(ivec4{next[0], next[1], next[2], next[3]}, false);
    }
}

void widget::add_timer(std::uint32_t id, std::uint32_t milliseconds, bool once)
{
    if (owner_window == nullptr)
        return;
    owner_window->get_native_window().set_timer_event(*this, id, milliseconds, once);
    // Setting the same id again must not record it twice.
    if (std::find(timer_ids.begin(), timer_ids.end(), id) == timer_ids.end())
        timer_ids.push_back(id);
}

void widget::remove_timer(std::uint32_t id)
{
    if (owner_window == nullptr)
        return;
    owner_window->get_native_window().unset_timer_event(*this, id);
    timer_ids.erase(std::remove(timer_ids.begin(), timer_ids.end(), id), timer_ids.end());
}

bool widget::has_timer(std::uint32_t id) const
{
    return owner_window != nullptr &&
           owner_window->get_native_window().has_timer_event(*this, id);
}

void widget::add_tooltip(std::string_view title, std::string_view text)
{
    add_tooltip(ivec4{0, 0, 0, 0}, title, text);
}

void widget::add_tooltip(const ivec4& area, std::string_view title, std::string_view text)
{
    if (owner_window != nullptr)
        owner_window->add_tooltip(this, area, title, text);
}

void widget::remove_tooltips()
{
    if (owner_window != nullptr)
        owner_window->remove_tooltips(this);
}

}  // namespace qvsdk::ui
