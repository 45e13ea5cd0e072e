// Holds Wine's desktop through a test run. Wine closes a desktop a second
// after its last program ends and starts a new one for the next program; a
// program starting as it closes races its shutdown. This program waits until
// the desktop takes a window, writes "desktop ready" on its standard output,
// and stays on the desktop until its standard input ends.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr ULONGLONG ReadyDeadlineMs = 120000;

bool WriteLine(HANDLE output, const std::string& line)
{
    const std::string text = line + "\n";
    DWORD written = 0;
    return WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

// Whether a hidden window can be made on the desktop now; the system's error when not.
DWORD TryWindow()
{
    SetLastError(ERROR_SUCCESS);
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return GetLastError() == ERROR_SUCCESS ? ERROR_INVALID_WINDOW_HANDLE : GetLastError();
    DestroyWindow(window);
    return ERROR_SUCCESS;
}

}  // namespace

int main()
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const ULONGLONG start = GetTickCount64();
    DWORD error = ERROR_SUCCESS;
    // Asking for the desktop window starts Wine's desktop and waits for it.
    while (!GetDesktopWindow() || (error = TryWindow()) != ERROR_SUCCESS) {
        if (GetTickCount64() - start > ReadyDeadlineMs) {
            std::fprintf(stderr, "wine_desktop_holder: the desktop takes no window (system error %lu)\n",
                         static_cast<unsigned long>(error));
            return 1;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    if (!WriteLine(output, "desktop ready"))
        return 1;

    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(input, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    }
    return 0;
}
