/*
 * Carries a window from creation to destruction, forwards placement and visibility calls to the
 * native window and paints the widget tree. create sets up the native window first, then the root
 * widget, and last the drawer and input method that are built on it; until the drawer exists,
 * process_draw does nothing. Painting descends recursively from the given widget, with draw_offset
 * holding the running window position. Widgets register through add_widget, and remove_widget
 * clears the places where the window still refers to them. Animations live in a flagged list that
 * the animation tick cleans up.
 */
#include "window.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "event_manager.h"
#include "mouse.h"
#include "native_drawer.h"
#include "tooltip.h"

namespace qvsdk::ui {

window::window()
{
    mouse::set_cursor(cursor::arrow);
}

window::~window()
{
    // Has to come before remove_events, or the destroy handlers would already be gone.
    fire(event_type::destroy, 0);
    event_manager::instance().remove_events(this);
    // Widgets owned elsewhere that outlive the window must not reach it.
    for (widget* w : widgets) {
        // The root widget can keep its pointer: as the last declared member it is destroyed first,
        // while the widget list, tooltips and native window still exist.
        if (w != &root_widget)
            w->owner_window = nullptr;
        // The captured widget is shared by the whole toolkit, so it is cleared only if it belongs
        // to this window.
        if (mouse::capturedWidget == w)
            mouse::capturedWidget = nullptr;
    }
}

void window::on_user_message(std::uint32_t) {}

void window::fire(event_type type, std::uint64_t value)
{
    event_manager::instance().fire_event(this, type, value);
}

void window::create(window& parentWindow, std::string_view title, const ivec4& rect, std::uint16_t style)
{
    // Set before delegating, because the other overload takes the owner of the native window from
    // parent_window.
    parent_window = &parentWindow;
    create(title, rect, style);
}

void window::create(std::string_view title, const ivec4& rect, std::uint16_t style)
{
    native.create(parent_window != nullptr ? &parent_window->native : nullptr, this, rect, style);
    native.set_title(title);
    root_widget.set_name("BaseWidget");
    root_widget.create(*this, rect);
    focused_widget = &root_widget;
    window_drawer = std::make_unique<drawer>(native);
    input_method = std::make_unique<ime>(native);
    // Handlers of this event still see is_created() as false; the flag turns true once they have
    // returned.
    fire(event_type::create, 0);
    created = true;
}

void window::set_rect(const ivec4& rect)
{
    native.set_rect(rect);
}

ivec4 window::get_rect() const
{
    return native.get_rect();
}

ivec4 window::get_client_rect() const
{
    return native.get_client_rect();
}

ivec4 window::get_unmaximized_rect() const
{
    return native.get_unmaximized_rect();
}

ivec4 window::get_unmaximized_client_rect() const
{
    return native.get_unmaximized_client_rect();
}

void window::set_min_size(const _vec2<int>& size)
{
    native.set_min_size(size);
}

void window::set_max_size(const _vec2<int>& size)
{
    native.set_max_size(size);
}

void window::center_window()
{
    native.center_window();
}

void window::force_in_screen()
{
    native.force_in_screen();
}

ivec4 window::get_screen_area() const
{
    return native.get_screen_area();
}

void window::maximize()
{
    native.maximize();
}

void window::restore()
{
    native.restore();
}

bool window::is_maximized() const
{
    return native.is_maximized();
}

void window::show_no_focus()
{
    native.show_no_focus();
}

bool window::is_shown() const
{
    return native.is_shown();
}

bool window::has_focus() const
{
    return native.has_focus();
}

void window::set_to_front()
{
    native.set_to_front();
}

void window::set_opacity(float alpha)
{
    native.set_opacity(alpha);
}

void window::capture_mouse()
{
    native.capture_mouse();
}

void window::release_mouse()
{
    native.release_mouse();
}

_vec2<int> window::get_dpi() const
{
    return native.get_dpi();
}

bool window::is_modal() const
{
    return native.is_modal();
}

void window::show(bool visible)
{
    const bool was_shown = native.is_shown();
    native.show(visible);
    const bool now_shown = native.is_shown();
    // Compares what the native window reports before and after, so showing a window that is
    // already shown fires nothing.
    if (now_shown != was_shown)
        fire(now_shown ? event_type::shown : event_type::hidden, 0);
}

void window::hide()
{
    show(false);
}

void window::center_on_mouse()
{
    const ivec4 client = native.get_client_rect();
    const _vec2<int> pointer = mouse::get_position(nullptr);
    // Half the client size is taken off the pointer position: with the pointer at (500, 400) and a
    // 200 by 100 client area, the result starts at (400, 350).
    native.set_rect(ivec4{pointer.x - client.width / 2, pointer.y - client.height / 2, client.width, client.height});
}

std::int32_t window::show_modal(bool maximize)
{
    modal_code = 0;
    fire(event_type::shown, 0);
    native.show_modal(maximize);
    fire(event_type::hidden, 0);
    return modal_code;
}

void window::end_modal(std::int32_t code)
{
    modal_code = code;
    fire(event_type::hidden, 0);
    native.end_modal();
}

// Changes the result of a running modal loop without ending it. A code set before show_modal is
// lost, since that resets it to 0.
void window::set_modal_code(std::int32_t code)
{
    modal_code = code;
}

bool window::check_close()
{
    return event_manager::instance().fire_event(this, event_type::close, 0);
}

void window::update_rect(const ivec4& area)
{
    // A request made while updates are held is dropped, not queued, and hold_updates(false) asks
    // for no repaint itself. Whoever lifts the hold must request the areas that changed meanwhile.
    if (!updates_held)
        native.update_rect(area);
}

void window::flush_updates()
{
    if (!updates_held)
        native.flush_updates();
}

void window::hold_updates(bool hold)
{
    updates_held = hold;
}

void window::process_timer(widget* target, const std::uint64_t& id)
{
    event_manager::instance().fire_event(target, event_type::timer, id);
}

namespace {

// dirty holds edges, so its width and height fields are the right and bottom; rect holds a real
// size, and offset is its window position. Touching edges count: a dirty area from 10 to 50 meets
// a widget that starts at 50.
bool meets(const ivec4& dirty, const _vec2<int>& offset, const ivec4& rect)
{
    return dirty.x <= offset.x + rect.width && dirty.y <= offset.y + rect.height && dirty.width >= offset.x &&
           dirty.height >= offset.y;
}

}  // namespace

// Paints one widget and then its subtree: its own draw event, the shadows of its children, then
// the children in list order, so later siblings cover earlier ones and no shadow falls over a
// sibling. A widget that misses the dirty area ends the descent for its whole subtree.
void window::process_draw(widget* target, const ivec4& dirty)
{
    if (target == nullptr || window_drawer == nullptr || !target->is_visible(true))
        return;

    const ivec4 rect = target->get_rect();
    // Restores the offset also when a draw handler raises.
    struct offset_scope {
        _vec2<int>& offset;
        _vec2<int> shift;
        offset_scope(_vec2<int>& offset, _vec2<int> shift) : offset(offset), shift(shift)
        {
            offset.x += shift.x;
            offset.y += shift.y;
        }
        ~offset_scope()
        {
            offset.x -= shift.x;
            offset.y -= shift.y;
        }
    } scope(draw_offset, {rect.x, rect.y});

    // draw_offset already includes this widget's position: a child at (10, 5) in a parent at (20,
    // 30) is tested at (30, 35).
    if (!meets(dirty, draw_offset, rect))
        return;

    native_drawer& painter = window_drawer->get_native();
    painter.start_draw(*target, dirty);
    // Destroyed before the offset scope, so end_draw still runs with this widget's offset, and
    // also when a handler throws.
    struct end_scope {
        native_drawer& painter;
        ~end_scope() { painter.end_draw(); }
    } ending{painter};

    event_manager::instance().fire_event(target, event_type::draw, 0);
    const std::vector<widget*>& children = target->get_children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        const widget* child = children[i];
        if (child->shadow.enabled)
            painter.draw_shadow(child->get_rect(), child->shadow.offset, child->shadow.size);
    }
    for (std::size_t i = 0; i < children.size(); ++i)
        process_draw(children[i], dirty);
}

void window::add_widget(widget* target)
{
    widgets.push_back(target);
}

void window::remove_widget(widget* target)
{
    // A widget on its way out must not stay the pointer's target, tick, or
    // style the tooltip popup.
    if (mouse::capturedWidget == target) {
        native.release_mouse();
        mouse::capturedWidget = nullptr;
    }
    for (const std::uint32_t id : target->timer_ids)
        native.unset_timer_event(*target, id);
    target->timer_ids.clear();

    remove_tooltips(target);
    if (tooltip_window != nullptr)
        tooltip_window->forget_style_widget(*target);
    // This only marks the entry inactive, so the pointer stays in the list until the next tick,
    // which checks the flag before it follows the pointer.
    remove_animation(target);
    widgets.erase(std::remove(widgets.begin(), widgets.end(), target), widgets.end());
    // Hover and focus are dropped silently; the departing widget gets no leave or focus_lost
    // event.
    if (hovered_widget == target)
        hovered_widget = nullptr;
    if (focused_widget == target)
        focused_widget = nullptr;
}

void window::add_animation(widget* target)
{
    // Inactive entries count here too: while one waits to be dropped the timer is still running,
    // so it is started only for a truly empty list.
    if (animations.empty())
        native.set_animation_timer();
    // Revives an existing entry instead of adding a second one, which would animate the widget
    // twice per tick.
    for (auto& [w, active] : animations) {
        if (w == target) {
            active = true;
            return;
        }
    }
    animations.emplace_back(target, true);
}

void window::remove_animation(widget* target)
{
    // Nothing is erased here because animate() may lead to this call while process_animation_timer
    // is stepping through the list, and erasing would shift its index.
    for (auto& [w, active] : animations) {
        if (w == target)
            active = false;
    }
}

void window::process_animation_timer()
{
    // By index: an animation step may add entries or mark others inactive.
    for (std::size_t i = 0; i < animations.size();) {
        if (!animations[i].second) {
            // The next entry moves into this index, so i stays as it is.
            animations.erase(animations.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        animations[i].first->animate();
        ++i;
    }
    if (animations.empty())
        native.unset_animation_timer();
}

void window::print_widget_tree(std::uint32_t depth, widget* target)
{
    const ivec4& rect = target->get_rect();
    std::cout << std::string(depth * 2, ' ') << target->get_name() << " (" << rect.width << ", " << rect.height
              << ")\n";
    for (widget* child : target->get_children())
        print_widget_tree(depth + 1, child);
}

}  // namespace qvsdk::ui
