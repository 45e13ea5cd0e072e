/*
 * Keeps each answer of the host, so a suite is acquired once per name and version and released in
 * reverse order.
 */
#include "aegp_suite_handler.h"

#include <cstring>

AEGP_SuiteHandler::AEGP_SuiteHandler(const PF_BasicSuite* basic_suite) : basic(basic_suite) {}

AEGP_SuiteHandler::~AEGP_SuiteHandler()
{
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->suite)
            basic->release_suite(entry->name, entry->version);
    }
}

const void* AEGP_SuiteHandler::Acquire(const char* name, std::int32_t version)
{
    for (const Entry& entry : entries) {
        if (entry.version == version && std::strcmp(entry.name, name) == 0)
            return entry.suite;
    }

    const void* suite = nullptr;
    if (!basic || basic->acquire_suite(name, version, &suite) != PF_Err_NONE)
        suite = nullptr;
    // The name pointer is kept, not copied: the string must outlive the handler, whose destructor
    // passes it on.
    entries.push_back(Entry{name, version, suite});
    return suite;
}
