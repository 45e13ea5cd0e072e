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
    // Told while the focus is still on the widget that loses it.
    const auto underline = [this](const event_info& info) { Underline(info.type == event_type::focus_gained); };
    events.add_event(this, this, event_type::focus_gained, underline);
    events.add_event(this, this, event_type::focus_lost, underline);
}

void LinkButton::MouseHover(const event_info& info)
{
    if (info.type != event_type::mouse_enter && info.type != event_type::mouse_leave)
        return;
    const bool entered = info.type == event_type::mouse_enter;
    mouse_inside = entered;
    mouse::set_cursor(entered ? cursor::hand : cursor::arrow);
    Underline(has_focus());
}

void LinkButton::Underline(bool focused)
{
    // Its only mark: under the mouse, and with the keyboard focus, whose
    // border its owner made transparent.
    get_theme().set_style_value("button_text_underlined", mouse_inside || focused);
    update(false);
}

void LinkButton::Hidden()
{
    // A link hidden under the mouse (a page change) leaves no hand behind.
    mouse::set_cursor(cursor::arrow);
}
