#pragma once

// Acquires host suites by name and version on first use and releases every
// one it acquired when it goes out of scope. Made on the stack for the length
// of one operation, on the thread of the host's command.

#include <cstdint>
#include <vector>

#include "ae_suites.h"

class AEGP_SuiteHandler {
public:
    explicit AEGP_SuiteHandler(const PF_BasicSuite* basic_suite);
    ~AEGP_SuiteHandler();

    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    // A suite the host lacks goes to MissingSuiteError, which does not return:
    // no caller ever goes on with a suite it does not have.
    template <typename Suite>
    const Suite& Get()
    {
        const void* suite = Acquire(Suite::suite_name, Suite::suite_version);
        if (!suite)
            MissingSuiteError(Suite::suite_name, Suite::suite_version);
        return *static_cast<const Suite*>(suite);
    }

    // For suites the caller can do without: none when the host lacks it.
    template <typename Suite>
    const Suite* Find()
    {
        return static_cast<const Suite*>(Acquire(Suite::suite_name, Suite::suite_version));
    }

    // Defined by the plug-in: reports the missing suite by raising.
    [[noreturn]] static void MissingSuiteError(const char* name, std::int32_t version);

private:
    struct Entry {
        const char* name;
        std::int32_t version;
        const void* suite;  // none: the host has no such suite
    };

    // Looks the suite up among those asked for before, else asks the host.
    const void* Acquire(const char* name, std::int32_t version);

    const PF_BasicSuite* basic;
    std::vector<Entry> entries;
};
