#include <cstdio>

#include "qvsdk/utils/file_system.h"
#include "src/renderer/program_binary_cache.h"

qvsdk::file_path ProgramCacheFolder()
{
    const qvsdk::file_path support = qvsdk::get_user_data_path();
    if (support.native().empty())
        return {};
    return support.append(qvsdk::file_path("Quorvel/QV Pelorin/Kernel Cache"));
}

bool ReplaceCacheFile(const qvsdk::file_path& from, const qvsdk::file_path& to)
{
    return std::rename(from.native().c_str(), to.native().c_str()) == 0;
}

void RemoveCacheFile(const qvsdk::file_path& path)
{
    remove_file(path);
}
