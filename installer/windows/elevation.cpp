#include "elevation.h"

#include <windows.h>

#include <shellapi.h>

#include <vector>

namespace installer {

int StartInstaller(std::wstring_view command_line, const std::wstring& own_file, const shell_starter& start,
                   const std::function<void()>& run_installer)
{
    if (command_line.find(elevated_marker) != std::wstring_view::npos) {
        run_installer();
        return 0;
    }
    return start(shell_request{own_file, L"runas", std::wstring(elevated_marker)}) ? 0 : 1;
}

bool shell_execute(const shell_request& request)
{
    const HINSTANCE result = ShellExecuteW(nullptr, request.verb.c_str(), request.file.c_str(),
                                           request.parameters.c_str(), nullptr, SW_SHOWDEFAULT);
    // Values above 32 mean success.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

std::wstring own_program_file()
{
    // A path cut at the buffer's end could name another program: the buffer
    // grows until the path fits.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        if (length < path.size())
            return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

}  // namespace installer
