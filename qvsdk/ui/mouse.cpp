/*
 * Tracks one captured widget for the whole process and turns pointer positions into widget
 * coordinates. The capture is a plain pointer that owns nothing, and the widget's window is told
 * of each change.
 */
#include "mouse.h"

#include "widget.h"
#include "window.h"
#include "qvsdk/utils/qv_assert.h"

namespace qvsdk::ui {

widget* mouse::capturedWidget = nullptr;
_vec2<int> mouse::screenDpi{72, 72};

void mouse::capture_widget(widget& target)
{
    capturedWidget = &target;
    if (window* owner = target.get_window())
        owner->capture_mouse();
}

void mouse::release_widget(widget& widgetToRelease)
{
    // The string literal is never null, so it only adds the message to the condition.
    QV_ASSERT(get_captured_widget() == &widgetToRelease &&
              "The widget to be released is different from the captured widget");
    if (window* owner = widgetToRelease.get_window())
        owner->release_mouse();
    capturedWidget = nullptr;
}

widget* mouse::get_captured_widget()
{
    return capturedWidget;
}

_vec2<int> mouse::get_position(const widget* relative_to)
{
    // A static initializer runs once, so the measurement is not repeated.
    static const bool measured = [] {
        screenDpi = get_dpi();
        return true;
    }();
    (void)measured;

    // A widget without a window is treated like no widget: the result is the screen position.
    const window* owner = relative_to != nullptr ? relative_to->get_window() : nullptr;
    _vec2<int> p = get_pointer_position(owner);
    if (owner == nullptr)
        return p;
    // The root widget fills the client area at its origin.
    const _vec2<int> origin = relative_to->calc_absolute_pos();
    // With the pointer at (120, 80) and the widget at (100, 50) this gives (20, 30).
    return {p.x - origin.x, p.y - origin.y};
}

}  // namespace qvsdk::ui
