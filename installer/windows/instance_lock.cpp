#include "../instance_lock.h"

#include <windows.h>

namespace installer {

// Not taken yet on Windows: every installer runs.
instance_lock::~instance_lock()
{
    if (handle != nullptr)
        CloseHandle(handle);
}

bool instance_lock::take(const qvsdk::file_path&)
{
    return true;
}

bool instance_lock::held() const
{
    return handle != nullptr;
}

}  // namespace installer
