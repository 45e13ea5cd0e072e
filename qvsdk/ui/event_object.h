#pragma once

#include "non_copyable_non_moveable.h"

namespace qvsdk::ui {

// Base of every sender and receiver of toolkit events. Its destruction removes
// every handler it owns and every handler registered on it.
class event_object : public non_copyable_non_moveable {
public:
    event_object();
    virtual ~event_object();
};

}  // namespace qvsdk::ui
