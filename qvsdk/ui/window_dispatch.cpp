/*
 * Routes native input to widgets. Pointer events go to the captured widget or to the one found by
 * hit testing, keyboard and input method events to the focused widget, and many are then fired on
 * the window as well. Hover and focus are state shared between events: moves update
 * hovered_widget, presses and tabs change focused_widget through set_focus. Tab navigation steps
 * through the window's widget list in creation order.
 */
#include <cstddef>

#include "event_manager.h"
#include "keyboard.h"
#include "mouse.h"
#include "window.h"

// How native input reaches the widgets of a window: hit testing, hover, mouse
// capture, keyboard focus and tab navigation.

namespace qvsdk::ui {

namespace {

bool fire_on(widget* target, event_type type, std::uint64_t value)
{
    return event_manager::instance().fire_event(target, type, value);
}

// Accepts null, so the hovered, focused or captured widget can be passed without a check of its
// own.
bool takes_input(const widget* target)
{
    return target != nullptr && target->takes_input();
}

}  // namespace

widget* window::widget_under_pointer()
{
    return get_widget_at_pos(mouse::get_position(&root_widget));
}

// Descends from the root, turning the point into each widget's own coordinates on the way: (35,
// 20) becomes (5, 10) inside a child at (30, 10). Left and top edges belong to a widget, right and
// bottom edges do not. A child reaching outside its parent is not hit there, because the search
// enters a parent only through the parent's own area.
widget* window::get_widget_at_pos(const _vec2<int>& position)
{
    const ivec4& root = root_widget.get_rect();
    if (!root_widget.is_visible(true) || position.x < 0 || position.y < 0 || position.x >= root.width ||
        position.y >= root.height)
        return nullptr;

    widget* current = &root_widget;
    _vec2<int> p = position;
    for (;;) {
        p.x -= current->get_rect().x;
        p.y -= current->get_rect().y;
        widget* hit = nullptr;
        const std::vector<widget*>& children = current->get_children();
        // Last to first, since process_draw paints later children over earlier ones and the
        // topmost must win.
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            const ivec4& r = (*child)->get_rect();
            if ((*child)->is_visible(true) && r.x <= p.x && p.x < r.x + r.width && r.y <= p.y &&
                p.y < r.y + r.height) {
                hit = *child;
                break;
            }
        }
        if (hit == nullptr)
            return current;
        current = hit;
    }
}

bool window::verify_event(const event_type& type)
{
    widget* under = widget_under_pointer();
    return takes_input(under) && event_manager::instance().has_event(under, type);
}

bool window::process_event(const event_type& type, const std::uint64_t& value)
{
    switch (type) {
    case event_type::mouse_up: {
        // Drops the release that ends a double click, even under capture: press, release, double
        // click, release delivers one mouse_up. An ordinary press clears the flag again.
        if (swallow_next_mouse_up) {
            swallow_next_mouse_up = false;
            break;
        }
        widget* captured = mouse::get_captured_widget();
        // A captured widget gets the release alone; neither the widget under the pointer nor the
        // window hears of it. If it takes no input, delivery goes on as without capture.
        if (takes_input(captured)) {
            fire_on(captured, type, value);
            break;
        }
        widget* under = widget_under_pointer();
        if (takes_input(under))
            fire_on(under, type, value);
        fire(type, value);
        break;
    }
    case event_type::mouse_down:
    case event_type::mouse_double_click: {
        widget* under = widget_under_pointer();
        if (takes_input(under)) {
            // Focus moves before the press is delivered, so the handler already finds its widget
            // focused. Pressing something that takes no input leaves the focus where it was.
            set_focus(under, focus_cause::mouse);
            fire_on(under, type, value);
        }
        fire(type, value);
        swallow_next_mouse_up = type == event_type::mouse_double_click;
        break;
    }
    case event_type::mouse_wheel:
        // Up the tree until some widget has a wheel entry.
        for (widget* w = widget_under_pointer(); w != nullptr; w = w->get_parent()) {
            // A widget that takes no input is passed over, but the climb continues to its parent.
            if (w->takes_input() && fire_on(w, type, value))
                break;
        }
        break;
    case event_type::mouse_leave:
        if (takes_input(hovered_widget))
            fire_on(hovered_widget, type, value);
        hovered_widget = nullptr;
        break;
    case event_type::mouse_move: {
        widget* captured = mouse::get_captured_widget();
        // Leaves hovered_widget untouched during capture, so leave and enter events wait for the
        // first move after it ends.
        if (takes_input(captured)) {
            fire_on(captured, type, value);
            break;
        }
        widget* under = widget_under_pointer();
        if (under == hovered_widget) {
            if (takes_input(under))
                fire_on(under, type, value);
        } else {
            // Leave precedes enter, and handlers of both still see the old hovered widget. The
            // move that crosses the border reaches the new widget as mouse_enter, not as
            // mouse_move.
            if (takes_input(hovered_widget))
                fire_on(hovered_widget, event_type::mouse_leave, value);
            if (takes_input(under))
                fire_on(under, event_type::mouse_enter, value);
        }
        hovered_widget = under;
        fire(type, value);
        break;
    }
    case event_type::key_char:
        // 9 is the tab character. When it navigates, the window still gets the event but the
        // focused widget does not; with navigation off it is delivered like other characters.
        if (tab_navigation && value == 9) {
            if (keyboard::is_key_down(keyboard::shift))
                focus_previous_widget();
            else
                focus_next_widget();
            fire(type, value);
            break;
        }
        [[fallthrough]];
    case event_type::key_down:
    case event_type::key_down_raw:
    case event_type::key_up:
        if (takes_input(focused_widget))
            fire_on(focused_widget, type, value);
        fire(type, value);
        break;
    case event_type::resized:
        // The low half of the value is the width, the high half the height. The root widget is
        // resized first so that the window's handlers see the new layout.
        root_widget.set_rect(ivec4{0, 0, event_low(value), event_high(value)});
        fire(type, 0);
        break;
    case event_type::focus_gained:
    case event_type::focus_lost:
        if (takes_input(focused_widget))
            fire_on(focused_widget, type, 0);
        fire(type, 0);
        break;
    case event_type::drop: {
        widget* under = widget_under_pointer();
        if (takes_input(under))
            fire_on(under, type, value);
        break;
    }
    case event_type::ime_composition:
        if (takes_input(focused_widget))
            fire_on(focused_widget, type, value);
        break;
    case event_type::session_lock:
    case event_type::session_unlock:
        fire(type, 0);
        break;
    default:
        break;
    }
    return true;
}

// During focus_lost the old widget is still the focused one; during focus_gained the new one is. A
// null target just clears the focus. The loser is told even if it no longer takes input, the
// gainer only if it does.
void window::set_focus(widget* target, focus_cause cause)
{
    if (target == focused_widget)
        return;
    widget* previous = focused_widget;
    if (previous != nullptr)
        fire_on(previous, event_type::focus_lost, static_cast<std::uint64_t>(cause));
    focused_widget = target;
    if (takes_input(target))
        fire_on(target, event_type::focus_gained, static_cast<std::uint64_t>(cause));
}

bool window::is_tab_eligible(const widget* candidate) const
{
    return candidate->is_tab_stop() && candidate->takes_input() && candidate->is_visible(true);
}

std::size_t window::index_of(const widget* target) const
{
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        if (widgets[i] == target)
            return i;
    }
    // An unlisted widget counts as the first entry, so tabbing starts from there.
    return 0;
}

// Moves at least one step, so from and stop may be equal for a full round; a result equal to stop
// means nothing was found. The list must not be empty, and stop must be a valid index or the loop
// might not end.
std::size_t window::tab_step(std::size_t from, std::size_t stop, bool forward, bool any_tab_stop) const
{
    const std::size_t count = widgets.size();
    std::size_t i = from;
    do {
        // Adding count before subtracting keeps the unsigned index from wrapping below zero: from
        // 0 of 5 widgets, backwards gives 4.
        i = forward ? (i + 1) % count : (i + count - 1) % count;
    } while (i != stop && !(any_tab_stop ? widgets[i]->is_tab_stop() : is_tab_eligible(widgets[i])));
    return i;
}

void window::focus_next_widget()
{
    if (focused_widget == nullptr)
        focused_widget = &root_widget;
    if (widgets.empty())
        return;
    const std::size_t start = index_of(focused_widget);
    widget* found = widgets[tab_step(start, start, true, false)];
    if (found != focused_widget)
        set_focus(found, focus_cause::keyboard);
}

void window::focus_previous_widget()
{
    if (focused_widget == nullptr)
        focused_widget = &root_widget;
    if (widgets.empty())
        return;
    const std::size_t start = index_of(focused_widget);
    // A widget without a tab stop belongs to the nearest earlier tab stop.
    const std::size_t from = focused_widget->is_tab_stop() ? start : tab_step(start, start, false, true);
    widget* found = widgets[tab_step(from, start, false, false)];
    if (found != focused_widget)
        set_focus(found, focus_cause::keyboard);
}

}  // namespace qvsdk::ui
