#pragma once

#include <cstdint>

#include "draw_types.h"
#include "qvsdk/utils/vector_math.h"

namespace qvsdk::ui {

class widget;
class window;

// Pointer state and the mouse capture. The capture is the core's; the pointer
// queries and the cursor have one body per system, in the native layer.
class mouse {
public:
    enum button : std::int32_t { left = 0, middle = 1, right = 2 };

    // With a widget: the pointer relative to its top-left corner. Without: the
    // pointer on the screen, top-left origin. The first call measures the
    // screen's dots per inch.
    static _vec2<int> get_position(const widget* relative_to);
    // Native layer.
    static void set_cursor(cursor shape);
    // Native layer.
    static bool is_button_down(const button& which);

    // While a widget holds the capture, its window sends moves and mouse ups
    // to it alone. One widget at most holds it, across windows.
    static void capture_widget(widget& target);
    // Releasing a widget that does not hold the capture is a programming error.
    static void release_widget(widget& widgetToRelease);
    static widget* get_captured_widget();

    static widget* capturedWidget;
    // Measured by the native layer on the first get_position.
    static _vec2<int> screenDpi;
};

// The screen's dots per inch. Native layer.
_vec2<int> get_dpi();

// The pointer in toolkit units: relative to the window's client area, or on
// the screen (top-left origin) without a window. Native layer.
_vec2<int> get_pointer_position(const window* client_area_of);

}  // namespace qvsdk::ui
