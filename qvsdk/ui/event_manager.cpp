/*
 * Registers handlers, calls them and drops them, using three maps that must stay in step. The
 * handlers map holds the lists that a firing walks, ids leads from an id back to its list, and
 * owners tells which ids an object registered, even on other objects. add_event fills all three;
 * removal by id clears the first two and leaves the number in owners, where it does no harm
 * because an unknown id is ignored.
 */
#include "event_manager.h"

#include <algorithm>
#include <utility>

namespace qvsdk::ui {

// Counting starts at 0, so 0 is a real id and cannot mark "no handler".
std::uint32_t event_manager::currentId = 0;

event_manager& event_manager::instance()
{
    static event_manager manager;
    return manager;
}

std::uint32_t event_manager::add_event(event_object* object, const void* owner, event_type type, handler call)
{
    const std::uint32_t id = currentId++;
    // Indexing creates the object's table and the type's list on first use; the order of the list
    // is the order of the calls.
    handlers[object][type].push_back(std::make_shared<registration>(registration{id, std::move(call), false}));
    ids[id] = id_record{object, type};
    owners[owner].push_back(id);
    return id;
}

void event_manager::remove_event(std::uint32_t id)
{
    remove_registration(id, false);
}

void event_manager::remove_registration(std::uint32_t id, bool cut_off)
{
    const auto record = ids.find(id);
    if (record == ids.end())
        return;
    // Copied because the erase below invalidates the iterator.
    const id_record where = record->second;
    ids.erase(record);

    const auto table = handlers.find(where.object);
    if (table == handlers.end())
        return;
    const auto entry = table->second.find(where.type);
    if (entry == table->second.end())
        return;

    handler_list& list = entry->second;
    const auto found = std::find_if(list.begin(), list.end(), [id](const auto& r) { return r->id == id; });
    if (found == list.end())
        return;
    // Set before the erase: a firing under way shares this registration through its copy of the
    // list and reads the flag there.
    if (cut_off)
        (*found)->cut_off = true;
    // An emptied list stays in the table, so has_event and fire_event still return true for this
    // type afterwards.
    list.erase(found);
}

void event_manager::remove_events(event_object* object)
{
    const auto owned = owners.find(object);
    if (owned != owners.end()) {
        // The ids are moved out and their entry erased first, so the loop does not depend on the
        // owners map staying unchanged.
        const std::vector<std::uint32_t> owned_ids = std::move(owned->second);
        owners.erase(owned);
        // Reaches handlers this object registered on other objects, which the table lookup below
        // would miss.
        for (const std::uint32_t id : owned_ids)
            remove_registration(id, true);
    }

    const auto table = handlers.find(object);
    if (table == handlers.end())
        return;
    // Take the table out first: ids erased below may be looked up again by a
    // handler still running on it.
    const object_table dropped = std::move(table->second);
    handlers.erase(table);
    for (const auto& [type, list] : dropped) {
        for (const auto& r : list) {
            r->cut_off = true;
            ids.erase(r->id);
        }
    }
}

bool event_manager::fire_event(event_object* object, event_type type, std::uint64_t value)
{
    return fire_event(object, type, event_state::after, event_agent::program, value);
}

bool event_manager::fire_event(event_object* object, event_type type, event_state state, std::uint64_t value)
{
    return fire_event(object, type, state, event_agent::program, value);
}

bool event_manager::fire_event(event_object* object, event_type type, event_state state, event_agent agent,
                               std::uint64_t value)
{
    const auto table = handlers.find(object);
    if (table == handlers.end())
        return false;
    const auto entry = table->second.find(type);
    if (entry == table->second.end())
        return false;

    const event_info info{object, type, state, agent, value};
    // The copy keeps every registration (and its callable) alive while the
    // handlers change the registry under it.
    const handler_list snapshot = entry->second;
    // A handler added during this firing is not in the copy and first runs at the next one. The
    // flag is read just before each call, so a cut-off made by an earlier handler takes effect at
    // once.
    for (const auto& r : snapshot) {
        if (!r->cut_off)
            r->call(info);
    }
    return true;
}

bool event_manager::has_event(event_object* object, event_type type) const
{
    const auto table = handlers.find(object);
    return table != handlers.end() && table->second.count(type) != 0;
}

}  // namespace qvsdk::ui
