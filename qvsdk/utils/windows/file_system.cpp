/*
 * Creates a single folder and sorts the outcome into made or already there, parent missing, or
 * failed.
 */
#include "../file_system.h"
#include "../make_one_folder.h"

#include <windows.h>

namespace qvsdk {

make_folder_result make_one_folder(const file_path& path)
{
    const wchar_t* text = path.native().c_str();
    if (::CreateDirectoryW(text, nullptr))
        return make_folder_result::made_or_exists;
    // Read at once, before another system call can overwrite it.
    const DWORD error = ::GetLastError();
    // An existing folder counts as success, so asking twice does no harm.
    if (error == ERROR_ALREADY_EXISTS) {
        // A file of that name is not the folder asked for.
        const DWORD attributes = ::GetFileAttributesW(text);
        const bool is_folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        return is_folder ? make_folder_result::made_or_exists : make_folder_result::failed;
    }
    return error == ERROR_PATH_NOT_FOUND ? make_folder_result::parent_missing : make_folder_result::failed;
}

}  // namespace qvsdk
