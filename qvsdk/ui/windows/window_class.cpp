#include <string>

#include "windows_platform.h"

namespace qvsdk::ui {

// Registered for the running program's module, not this library's: several
// libraries of the maker in one host each find the names before theirs taken
// and append "0" until one is free.
const wchar_t* window_class_name()
{
    static const std::wstring name = [] {
        HINSTANCE program = GetModuleHandleW(nullptr);
        std::wstring candidate = L"QVSDK_WINDOW_CLASS";
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof existing;
        while (candidate.size() < 255 && GetClassInfoExW(program, candidate.c_str(), &existing))
            candidate += L'0';

        WNDCLASSEXW description{};
        description.cbSize = sizeof description;
        description.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        description.lpfnWndProc = window_proc;
        description.hInstance = program;
        description.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        description.lpszClassName = candidate.c_str();
        RegisterClassExW(&description);
        return candidate;
    }();
    return name.c_str();
}

}  // namespace qvsdk::ui
