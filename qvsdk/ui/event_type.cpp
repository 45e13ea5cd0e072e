/*
 * Turns an event code into its name with a switch generated from the shared event list, so a new
 * entry there needs no edit here.
 */
#include "event_type.h"

namespace qvsdk::ui {

std::string_view event_type_name(event_type type)
{
    switch (type) {
#define QV_UI_EVENT_NAME(name, code) \
    case event_type::name:           \
        return #name;
        QV_UI_EVENT_TYPES(QV_UI_EVENT_NAME)
#undef QV_UI_EVENT_NAME
    }
    // Reached by values outside the list, such as 19.
    return {};
}

}  // namespace qvsdk::ui
