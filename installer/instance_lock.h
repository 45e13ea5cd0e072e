#pragma once

#include "qvsdk/utils/file_path.h"

namespace installer {

// The lock that lets one installer run at a time on a machine, whichever user
// starts it. Held from a successful take until this object ends; the system
// frees it when the process ends in any way, a crash included.
class instance_lock {
public:
    instance_lock() = default;
    ~instance_lock();
    instance_lock(const instance_lock&) = delete;
    instance_lock& operator=(const instance_lock&) = delete;

    // False when another process holds the lock named by place. A lock that
    // cannot be made at all refuses no one: true, and nothing is held.
    bool take(const qvsdk::file_path& place);
    bool held() const;

private:
#ifdef _WIN32
    void* handle = nullptr;
#else
    int descriptor = -1;
#endif
};

}  // namespace installer
