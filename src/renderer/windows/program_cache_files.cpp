#include <windows.h>

#include <shlobj.h>

#include "src/renderer/program_binary_cache.h"

qvsdk::file_path ProgramCacheFolder()
{
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return {};
    return qvsdk::file_path(std::wstring_view(folder)).append(qvsdk::file_path("Quorvel/QV Pelorin/Kernel Cache"));
}

bool ReplaceCacheFile(const qvsdk::file_path& from, const qvsdk::file_path& to)
{
    return ::MoveFileExW(from.native().c_str(), to.native().c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void RemoveCacheFile(const qvsdk::file_path& path)
{
    ::DeleteFileW(path.native().c_str());
}
