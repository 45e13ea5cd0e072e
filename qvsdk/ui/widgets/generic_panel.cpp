/*
 * Paints a container's themed background and border over its full size, from a draw handler
 * registered at construction; without a drawer it paints nothing.
 */
#include "generic_panel.h"

#include "widget_style.h"
#include "qvsdk/ui/event_manager.h"

namespace qvsdk::ui {

generic_panel::generic_panel()
{
    event_manager::instance().add_event(this, this, event_type::draw, [this](const event_info&) { draw(); });
}

generic_panel::~generic_panel() = default;

void generic_panel::draw()
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    const theme& t = get_theme();
    draw_background(*d, t, {0, 0, get_rect().width, get_rect().height}, t.get_style_value<float>("default_border_width"));
}

}  // namespace qvsdk::ui
