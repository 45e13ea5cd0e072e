/*
 * Finds the cache folder under the user's local application data and reads, writes, replaces and
 * removes whole files by path. Win32 failures come back as an empty path, an empty buffer or
 * false, except in RemoveCacheFile, which drops the result. WriteCacheFile only creates new files
 * and ReplaceCacheFile renames over an existing one, so a caller can finish a file under another
 * name before swapping it in.
 */
#include <windows.h>

#include <shlobj.h>

#include "qvsdk/utils/file_system.h"
#include "src/renderer/program_binary_cache.h"
#include "src/renderer/unique_handle.h"

namespace {

struct file_traits {
    static HANDLE empty() { return INVALID_HANDLE_VALUE; }
    static void release(HANDLE file) { ::CloseHandle(file); }
};
using FileHandle = unique_handle<HANDLE, file_traits>;

}  // namespace

qvsdk::file_path ProgramCacheFolder()
{
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return {};
    return qvsdk::file_path(std::wstring_view(folder)).append(qvsdk::file_path("Quorvel/QV Pelorin/Kernel Cache"));
}

// The local application-data folder is the user's own by its access list.
bool MakeCacheFolder(const qvsdk::file_path& folder)
{
    return make_dir(folder);
}

bool TrustedCacheFolder(const qvsdk::file_path& folder)
{
    const DWORD attributes = ::GetFileAttributesW(folder.native().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// A failure and a file of length zero both give an empty vector, so the caller cannot tell them
// apart.
std::vector<unsigned char> ReadCacheFile(const qvsdk::file_path& path, std::uint64_t maxBytes)
{
    FileHandle file(::CreateFileW(path.native().c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    LARGE_INTEGER size{};
    if (!file || ::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.get(), &size) ||
        size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) > maxBytes || size.QuadPart > 0x7fffffff)
        return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        // ReadFile may deliver less than asked, hence the loop; zero bytes means the file ended
        // before the size taken above, and without that test the loop would never finish.
        if (!::ReadFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr) ||
            got == 0)
            return {};
        done += got;
    }
    return bytes;
}

bool WriteCacheFile(const qvsdk::file_path& path, const std::vector<unsigned char>& bytes)
{
    const wchar_t* name = path.native().c_str();
    // CREATE_NEW fails when the name exists, and the return below comes before DeleteFileW, so an
    // existing file is left untouched.
    FileHandle file(::CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    bool written = bytes.size() <= 0x7fffffff;
    for (std::size_t done = 0; written && done < bytes.size();) {
        DWORD put = 0;
        written = ::WriteFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &put,
                              nullptr) &&
                  put > 0;
        done += put;
    }
    // The handle was opened without sharing, so it must be closed before DeleteFileW can remove a
    // partly written file.
    file.reset();
    if (written)
        return true;
    ::DeleteFileW(name);
    return false;
}

bool ReplaceCacheFile(const qvsdk::file_path& from, const qvsdk::file_path& to)
{
    return ::MoveFileExW(from.native().c_str(), to.native().c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void RemoveCacheFile(const qvsdk::file_path& path)
{
    ::DeleteFileW(path.native().c_str());
}
