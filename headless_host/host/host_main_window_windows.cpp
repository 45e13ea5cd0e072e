/*
 * Creates the host's window on the first Handle() call and keeps it until the destructor. Windows
 * lets a window be destroyed only by the thread that created it, so the destructor must run on the
 * thread that first asked.
 */
#include <windows.h>

#include "host_main_window.h"

namespace headless {

namespace {

const wchar_t* ClassName()
{
    // Runs once per process, so several hosts share one window class.
    static const wchar_t* name = [] {
        WNDCLASSEXW description{};
        description.cbSize = sizeof description;
        description.lpfnWndProc = DefWindowProcW;
        description.hInstance = GetModuleHandleW(nullptr);
        description.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        description.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
        description.lpszClassName = L"QvHeadlessHostMainWindow";
        RegisterClassExW(&description);
        return description.lpszClassName;
    }();
    return name;
}

}  // namespace

HostMainWindow::~HostMainWindow()
{
    if (window)
        DestroyWindow(static_cast<HWND>(window));
}

void* HostMainWindow::Handle()
{
    // A failed creation leaves window null, so the next call tries again.
    if (!window) {
        window = CreateWindowExW(0, ClassName(), L"Headless Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 800,
                                 600, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    return window;
}

}  // namespace headless
