#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "event_info.h"

namespace qvsdk::ui {

class event_object;

// The process-wide registry of handlers by (object, event type). Used on the
// thread of the native event loop only, without locks. Handlers may register,
// remove and fire events and destroy objects while an event is being fired:
// each firing walks a copy of the handler list, so a handler removed by id
// during a firing is still called in it. A handler cut off because its object
// or its owner was destroyed (remove_events) is never called again, not even
// later in the firing that destroyed it.
class event_manager {
public:
    using handler = std::function<void(const event_info&)>;

    static event_manager& instance();

    // Appends the handler to (object, type) and files it under owner (in
    // practice the registering object). Returns the new id.
    std::uint32_t add_event(event_object* object, const void* owner, event_type type, handler call);

    // An id never issued, or whose handler is gone, does nothing.
    void remove_event(std::uint32_t id);

    // Removes the handlers owned by object, then every handler registered on it.
    void remove_events(event_object* object);

    // False when the object has no entry for the type; otherwise true after
    // calling the handlers, also when the entry's list is empty.
    bool fire_event(event_object* object, event_type type, std::uint64_t value);
    bool fire_event(event_object* object, event_type type, event_state state, std::uint64_t value);
    bool fire_event(event_object* object, event_type type, event_state state, event_agent agent,
                    std::uint64_t value);

    bool has_event(event_object* object, event_type type) const;

    // The next id; ids only grow and are never reused.
    static std::uint32_t currentId;

private:
    event_manager() = default;

    struct registration {
        std::uint32_t id;
        handler call;
        bool cut_off;
    };
    using handler_list = std::vector<std::shared_ptr<registration>>;
    using object_table = std::unordered_map<event_type, handler_list>;

    struct id_record {
        event_object* object;
        event_type type;
    };

    void remove_registration(std::uint32_t id, bool cut_off);

    std::unordered_map<event_object*, object_table> handlers;
    std::unordered_map<std::uint32_t, id_record> ids;
    std::unordered_map<const void*, std::vector<std::uint32_t>> owners;
};

}  // namespace qvsdk::ui
