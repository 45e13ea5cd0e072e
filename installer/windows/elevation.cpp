/*
 * Decides whether this process runs the installer or asks the shell for an elevated copy that
 * will. StartInstaller gets its actions as functions and only picks between them; the other
 * functions do the actual Windows calls.
 */
#include "elevation.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace installer {

int StartInstaller(std::wstring_view command_line, const std::wstring& own_file, const shell_starter& start,
                   const std::function<int()>& run_installer, const std::function<bool()>& can_show_windows)
{
    if (command_line.find(elevated_marker) != std::wstring_view::npos)
        return run_installer();
    // The elevated copy would fail the same way, where no one sees it.
    if (!can_show_windows()) {
        report_on_stderr("QV Pelorin Installer could not run: no display to show its window on.");
        return 2;
    }
    return start(shell_request{own_file, L"runas", std::wstring(elevated_marker)}) ? 0 : 1;
}

bool windows_can_be_shown()
{
    // STATIC is a system class, so nothing has to be registered, and without WS_VISIBLE the probe
    // never appears on screen.
    const HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    if (probe == nullptr)
        return false;
    DestroyWindow(probe);
    return true;
}

void report_on_stderr(std::string_view line)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    // Null means the process has no such handle, the other value that the call failed; either way
    // there is nowhere to write.
    if (error == nullptr || error == INVALID_HANDLE_VALUE)
        return;
    const std::string text = std::string(line) + "\n";
    DWORD written = 0;
    WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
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
        // A path that fits returns its length without the terminator, a cut one the full buffer
        // size, hence the strict comparison below. With 260 units, a path of 259 fits; one of 300
        // returns 260 and is tried again with 520.
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        if (length < path.size())
            return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

}  // namespace installer
