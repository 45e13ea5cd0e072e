/*
 * Draws a pill out of two circles and a bar between them, then the text over it. Focus adds a
 * larger pill underneath, while the hovered and disabled states choose the colours. Enabled
 * buttons read the generic button keys, which LinkRoundedButtonTheme points at the green or grey
 * set.
 */
#include "rounded_button.h"

#include <cmath>

#include "qvsdk/ui/widgets/widget_style.h"

using namespace qvsdk;
using namespace qvsdk::ui;

RoundedButton::RoundedButton() : generic_button(false) {}

RoundedButton::~RoundedButton() = default;

void RoundedButton::draw()
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    const theme& t = get_theme();
    const int w = get_rect().width;
    const int h = get_rect().height;
    const float r = static_cast<float>(h) * 0.5f;
    // A button 100 by 30 has r = k = 15: circles centred at x = 15 and 85, and a bar 70 wide from
    // x = 15.
    const int k = static_cast<int>(std::lround(r));
    const bool disabled = !takes_input();

    // The keyboard focus: a ring round the pill, which shrinks inside it.
    float inset = 1.0f;
    if (has_focus() && !disabled) {
        d->set_brush_color(t.get_style_value<vec4>("button_border_color_focus"));
        d->draw_circle({k, k}, r);
        d->draw_circle({w - k, k}, r);
        d->draw_rect({k, 0, w - 2 * k, h});
        inset = 2.5f;
    }
    style_key fill = either(is_hovered(), "button_color_hover", "button_color_normal");
    if (disabled)
        fill = "rounded_button_back_color_disabled";
    d->set_brush_color(t.get_style_value<vec4>(fill));
    d->draw_circle({k, k}, r - inset);
    d->draw_circle({w - k, k}, r - inset);
    // Cut to whole units: an inset of 2.5 leaves a ring 2.5 wide round the ends but 2 along the
    // bar.
    const int edge = static_cast<int>(inset);
    d->draw_rect({k, edge, w - 2 * k, h - 2 * edge});

    // Disabled wins over hovered, for the text as for the fill.
    style_key text_colour = either(is_hovered(), "button_font_color_hover", "button_font_color");
    if (disabled)
        text_colour = "rounded_button_font_color_disabled";
    d->set_text_color(t.get_style_value<vec4>(text_colour));
    select_font(*d, t, "button_font_name", "button_font_size", "button_font_weight", "button_font_style", false);
    d->set_text_format(text_align::center, text_valign::center);
    d->draw_text({0, 0, w, h}, get_text());
}

void LinkRoundedButtonTheme(RoundedButton& button, bool green)
{
    theme& t = button.get_theme();
    t.link("button_color_normal", either(green, "rounded_button_next_back_color_normal", "rounded_button_back_color_normal"));
    t.link("button_color_hover", either(green, "rounded_button_next_back_color_hover", "rounded_button_back_color_hover"));
    // Green takes the hover colour here too, so its text looks the same hovered or not.
    t.link("button_font_color", either(green, "rounded_button_font_color_hover", "rounded_button_font_color_normal"));
    t.link("button_font_color_hover", "rounded_button_font_color_hover");
    t.link("button_font_name", "rounded_button_font_name");
    t.link("button_font_size", "rounded_button_font_size");
}
