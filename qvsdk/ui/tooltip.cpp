/*
 * Lays out and paints a popup with a title above a body text. show() copies both texts, measures
 * each in its own font and sizes the window from the results; painting comes later, when the root
 * widget's draw event calls draw(). Both methods work from the same stored sizes and gap, so their
 * margins and fonts must agree. Colours and fonts are read again from the theme that style() picks
 * at each use.
 */
#include "tooltip.h"

#include <algorithm>

#include "event_manager.h"

namespace qvsdk::ui {

tooltip::tooltip(window& owner, widget& style_widget) : style_widget(&style_widget)
{
    create(owner, "", ivec4{0, 0, 400, 200}, 0x42);
    event_manager::instance().add_event(&get_root_widget(), this, event_type::draw,
                                        [this](const event_info&) { draw(); });
}

const theme& tooltip::style() const
{
    return style_widget != nullptr ? style_widget->get_theme() : get_root_widget().get_theme();
}

void tooltip::forget_style_widget(const widget& leaving)
{
    if (style_widget == &leaving)
        style_widget = nullptr;
}

void tooltip::select_title_font()
{
    const theme& t = style();
    get_drawer()->set_text_font(t.get_style_value<std::string>("tooltip_title_font_name"),
                                t.get_style_value<float>("tooltip_title_font_size"),
                                t.get_style_value<font_weight>("tooltip_title_font_weight"),
                                t.get_style_value<font_style>("tooltip_title_font_style"), false,
                                draw_aliasing::aliased);
}

void tooltip::select_body_font()
{
    const theme& t = style();
    get_drawer()->set_text_font(t.get_style_value<std::string>("tooltip_font_name"),
                                t.get_style_value<float>("tooltip_font_size"),
                                t.get_style_value<font_weight>("tooltip_font_weight"),
                                t.get_style_value<font_style>("tooltip_font_style"), false, draw_aliasing::aliased);
}

void tooltip::show(const _vec2<int>& position, std::string_view new_title, std::string_view new_text)
{
    title.assign(new_title);
    text.assign(new_text);
    gap = !title.empty() && !text.empty() ? 2 : 0;

    // Each font is selected right before its own text is measured, because the drawer measures
    // with the font set last.
    select_title_font();
    title_size = get_drawer()->calc_text_size(title, {0, 0});
    select_body_font();
    text_size = get_drawer()->calc_text_size(text, {0, 0});
    content_size = {std::max(title_size.x, text_size.x), gap + title_size.y + text_size.y};

    // The extra 16 and 8 are the margins draw() leaves: 8 at each side, 4 above and below. A
    // 100x14 title over a 160x12 text gives 160x28 of content and a 176x36 window, with the body
    // at y = 14 + 2 + 4 = 20.
    set_rect(ivec4{position.x, position.y, content_size.x + 16, content_size.y + 8});
    show_no_focus();
}

void tooltip::hide()
{
    // The three-argument show() of this class hides the inherited one, so the base has to be named
    // here.
    window::show(false);
}

void tooltip::draw()
{
    const ivec4& size = get_root_widget().get_rect();
    const int w = size.width;
    const int h = size.height;
    const theme& t = style();
    drawer& d = *get_drawer();

    d.set_brush_color(t.get_style_value<vec4>("tooltip_back_color"));
    d.draw_rect({0, 0, w, h});
    d.set_pen_color(t.get_style_value<vec4>("tooltip_border_color"), 1.0f);
    d.draw_rect_border({0, 0, w, h});
    d.set_pen_color(t.get_style_value<vec4>("tooltip_border_color_1"), 1.0f);
    d.draw_rect_border({1, 1, w - 2, h - 2});

    d.set_text_color(t.get_style_value<vec4>("tooltip_title_font_color"));
    select_title_font();
    d.set_text_format(text_align::left, text_valign::top);
    d.draw_text({8, 4, w - 16, title_size.y}, title);

    d.set_text_color(t.get_style_value<vec4>("tooltip_font_color"));
    select_body_font();
    d.set_text_format(text_align::left, text_valign::top);
    d.draw_text({8, title_size.y + gap + 4, w - 16, text_size.y}, text);
}

}  // namespace qvsdk::ui
