/*
 * Paints a flat button and reacts to the mouse through handlers the constructor registers on the
 * widget itself. The hover handlers only store a new border_color and ask for a repaint; Draw then
 * picks the colour up, so that member carries the hover state between events.
 */
#include "installer_button.h"

#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/widgets/widget_style.h"

using namespace qvsdk;
using namespace qvsdk::ui;

InstallerButton::InstallerButton()
{
    event_manager& events = event_manager::instance();
    events.add_event(this, this, event_type::draw, [this](const event_info&) { Draw(); });
    events.add_event(this, this, event_type::mouse_enter, [this](const event_info&) { MouseEnter(); });
    events.add_event(this, this, event_type::mouse_leave, [this](const event_info&) { MouseLeave(); });
}

InstallerButton::~InstallerButton() = default;

void InstallerButton::Draw()
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    vec4 fill{0.212f, 0.212f, 0.212f, 1.0f};
    vec4 text{0.831f, 0.831f, 0.831f, 1.0f};
    if (!takes_input()) {
        fill = {0.157f, 0.157f, 0.157f, 1.0f};
        // Written to the member and not to a local, so a highlight left from hovering is gone once
        // the button is drawn disabled.
        border_color = {0.4f, 0.4f, 0.4f, 1.0f};
        text.alpha = 0.5f;
    }
    // The widget's own coordinates: the origin is 0,0 and only the size comes from get_rect.
    const ivec4 area{0, 0, get_rect().width, get_rect().height};
    d->set_brush_color(fill);
    d->draw_rect(area);
    d->set_pen_style(pen_style::solid, draw_aliasing::aliased);
    d->set_pen_color(border_color, 1.0f);
    d->draw_rect_border(area);
    d->set_text_color(text);
    d->set_text_font("Tahoma", 11.0f, font_weight::normal, font_style::normal, false, draw_aliasing::aliased);
    d->set_text_format(text_align::center, text_valign::center);
    d->draw_text(area, caption);
}

void InstallerButton::MouseEnter()
{
    border_color = {0.6f, 0.6f, 0.6f, 1.0f};
    update(false);
}

void InstallerButton::MouseLeave()
{
    border_color = {0.4f, 0.4f, 0.4f, 1.0f};
    update(false);
}
