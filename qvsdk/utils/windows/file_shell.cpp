#include "../file_system.h"
#include "../strings.h"

#include <windows.h>

#include <shellapi.h>

namespace qvsdk::file_shell {

void open_link(std::string_view url)
{
    const std::wstring link = utf8_to_wstring(url);
    ::ShellExecuteW(nullptr, L"open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace qvsdk::file_shell
