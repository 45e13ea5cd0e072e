/*
 * Asks the shell for the application data folder shared by all users; failure gives a
 * default-constructed file_path.
 */
#include "../file_system.h"

#include <windows.h>

#include <shlobj.h>

namespace qvsdk {

file_path get_common_data_path()
{
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return file_path();
    return file_path(std::wstring_view(folder));
}

}  // namespace qvsdk
