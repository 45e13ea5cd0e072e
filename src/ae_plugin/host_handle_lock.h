#pragma once

#include <cstdint>

#include "ae_records.h"

// Keeps a host handle locked for the length of a scope. A missing handle
// locks to nothing.
class HostHandleLock {
public:
    HostHandleLock(const PF_UtilCallbacks* utils, PF_Handle handle)
        : utils(utils), handle(handle), block(handle ? utils->lock_handle(handle) : nullptr)
    {
    }
    ~HostHandleLock()
    {
        if (handle)
            utils->unlock_handle(handle);
    }

    HostHandleLock(const HostHandleLock&) = delete;
    HostHandleLock& operator=(const HostHandleLock&) = delete;

    void* data() const { return block; }
    std::uint64_t size() const { return block ? utils->get_handle_size(handle) : 0; }

private:
    const PF_UtilCallbacks* utils;
    PF_Handle handle;
    void* block;
};
