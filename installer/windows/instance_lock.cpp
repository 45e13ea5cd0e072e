#include "../instance_lock.h"

#include <windows.h>

namespace installer {

// The lock is a named mutex that exists while some process holds a handle to
// it: the system closes the handle when the process ends, a crash included.

instance_lock::~instance_lock()
{
    if (handle != nullptr)
        CloseHandle(handle);
}

bool instance_lock::take(const qvsdk::file_path& place)
{
    if (handle != nullptr || place.native().empty())
        return true;
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, place.native().c_str());
    if (mutex == nullptr) {
        // One made by another user's installer, which this one may not open.
        return GetLastError() != ERROR_ACCESS_DENIED;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    handle = mutex;
    return true;
}

bool instance_lock::held() const
{
    return handle != nullptr;
}

}  // namespace installer
