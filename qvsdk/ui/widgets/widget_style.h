#pragma once

#include "qvsdk/ui/drawer.h"
#include "qvsdk/ui/style_key.h"
#include "qvsdk/ui/widget.h"
#include "qvsdk/ui/widget_themes.h"
#include "qvsdk/ui/window.h"

// Small pieces every widget of this folder draws with.

namespace qvsdk::ui {

// The drawer of the widget's window; none before the widget is created.
inline drawer* drawer_of(const widget& target)
{
    window* owner = target.get_window();
    return owner != nullptr ? owner->get_drawer() : nullptr;
}

inline vec4 with_alpha(vec4 color, float alpha)
{
    color.alpha = alpha;
    return color;
}

// One of two keys; literals of different lengths do not meet in a ?: as keys.
inline style_key either(bool condition, style_key when_true, style_key when_false)
{
    return condition ? when_true : when_false;
}

// Sets the drawer's font from the four keys of a font (aliased).
inline void select_font(drawer& d, const theme& t, style_key name, style_key size, style_key weight,
                        style_key style, bool underline)
{
    d.set_text_font(t.get_style_value<std::string>(name), t.get_style_value<float>(size),
                    t.get_style_value<font_weight>(weight), t.get_style_value<font_style>(style), underline,
                    draw_aliasing::aliased);
}

// Fills the area with "default_back_color" and outlines it with
// "default_border_color" (solid, aliased).
inline void draw_background(drawer& d, const theme& t, const ivec4& area, float border_width)
{
    d.set_brush_color(t.get_style_value<vec4>("default_back_color"));
    d.draw_rect(area);
    d.set_pen_style(pen_style::solid, draw_aliasing::aliased);
    d.set_pen_color(t.get_style_value<vec4>("default_border_color"), border_width);
    d.draw_rect_border(area);
}

// The key a theme-changed event names.
inline std::string_view changed_key(std::uint64_t value)
{
    const char* key = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(value));
    return key != nullptr ? std::string_view(key) : std::string_view();
}

}  // namespace qvsdk::ui
