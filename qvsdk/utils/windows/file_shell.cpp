#include "../file_system.h"
#include "../strings.h"

#include <windows.h>

#include <shellapi.h>

namespace qvsdk::file_shell {

bool open_link(std::string_view url)
{
    const std::wstring link = utf8_to_wstring(url);
    // The shell answers a value above 32 when it took the link.
    const auto answer = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return answer > 32;
}

}  // namespace qvsdk::file_shell
