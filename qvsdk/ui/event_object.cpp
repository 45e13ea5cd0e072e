#include "event_object.h"

#include "event_manager.h"

namespace qvsdk::ui {

// Touching the registry here makes it outlive every event object, static
// ones included.
event_object::event_object()
{
    event_manager::instance();
}

event_object::~event_object()
{
    event_manager::instance().remove_events(this);
}

}  // namespace qvsdk::ui
