#pragma once

#include "host_handle_lock.h"
#include "src/renderer/render_records.h"

// The record a locked sequence-data handle holds; none for a handle too small
// to hold one, such as a flat handle the host hands back without restoring it
// first.
inline ae_instance_properties* InstanceRecord(const HostHandleLock& lock)
{
    if (!lock.data() || lock.size() < sizeof(ae_instance_properties))
        return nullptr;
    return static_cast<ae_instance_properties*>(lock.data());
}
