#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "window.h"

namespace qvsdk::ui {

// The popup that shows a tooltip entry next to the pointer: a borderless
// window that never takes the focus. Its look comes from the "tooltip_" keys
// of the theme of the widget whose tooltip made it; once that widget is gone,
// from the popup's own theme (the application's and the built-in values).
class tooltip : public window {
public:
    tooltip(window& owner, widget& style_widget);

    // Sizes the popup to the texts, places it at a screen position and shows
    // it without activating it.
    void show(const _vec2<int>& position, std::string_view new_title, std::string_view new_text);
    void hide();
    void draw();

    // Stops reading the theme of a widget that is going away.
    void forget_style_widget(const widget& leaving);

    const std::string& get_title() const { return title; }
    const std::string& get_text() const { return text; }
    _vec2<int> get_content_size() const { return content_size; }
    std::int32_t get_gap() const { return gap; }

private:
    const theme& style() const;
    void select_title_font();
    void select_body_font();

    // Copies: the entry they come from may be removed while the popup shows.
    std::string title;
    std::string text;
    _vec2<int> title_size{0, 0};
    _vec2<int> text_size{0, 0};
    _vec2<int> content_size{0, 0};
    std::int32_t gap = 0;
    widget* style_widget;
};

}  // namespace qvsdk::ui
