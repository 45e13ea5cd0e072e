#pragma once

#include <windows.h>

namespace installer {

// An open registry key, closed when the holder goes.
class registry_key {
public:
    registry_key() = default;
    ~registry_key()
    {
        if (key != nullptr)
            RegCloseKey(key);
    }
    registry_key(const registry_key&) = delete;
    registry_key& operator=(const registry_key&) = delete;

    // The system's answer: ERROR_SUCCESS once the key is open with the given
    // rights.
    LSTATUS open(HKEY parent, const wchar_t* path, REGSAM rights)
    {
        return RegOpenKeyExW(parent, path, 0, rights, &key);
    }
    HKEY get() const { return key; }

private:
    HKEY key = nullptr;
};

}  // namespace installer
