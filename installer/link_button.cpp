#include "link_button.h"

#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/mouse.h"

using namespace qvsdk;
using namespace qvsdk::ui;

LinkButton::LinkButton() : generic_button(false)
{
    event_manager::instance().add_event(this, this, event_type::create, [this](const event_info&) { OnCreate(); });
}

LinkButton::~LinkButton() = default;

void LinkButton::OnCreate()
{
    event_manager& events = event_manager::instance();
    const auto hover = [this](const event_info& info) { MouseHover(info); };
    events.add_event(this, this, event_type::mouse_enter, hover);
    events.add_event(this, this, event_type::mouse_leave, hover);
    events.add_event(this, this, event_type::hidden, [this](const event_info&) { Hidden(); });
}

void LinkButton::MouseHover(const event_info& info)
{
    if (info.type != event_type::mouse_enter && info.type != event_type::mouse_leave)
        return;
    const bool entered = info.type == event_type::mouse_enter;
    get_theme().set_style_value("button_text_underlined", entered);
    mouse::set_cursor(entered ? cursor::hand : cursor::arrow);
    update(false);
}

void LinkButton::Hidden()
{
    // A link hidden under the mouse (a page change) leaves no hand behind.
    mouse::set_cursor(cursor::arrow);
}
