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

    // False when the key cannot be opened with the given rights.
    bool open(HKEY parent, const wchar_t* path, REGSAM rights)
    {
        return RegOpenKeyExW(parent, path, 0, rights, &key) == ERROR_SUCCESS;
    }
    HKEY get() const { return key; }

private:
    HKEY key = nullptr;
};

}  // namespace installer
