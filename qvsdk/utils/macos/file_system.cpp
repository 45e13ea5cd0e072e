#include "../file_system.h"
#include "../make_one_folder.h"
#include "folder_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace qvsdk {

make_folder_result make_one_folder(const file_path& path)
{
    const char* text = path.native().c_str();
    if (::mkdir(text, 0777) == 0)
        return make_folder_result::made_or_exists;
    if (errno == EEXIST) {
        // A file of that name is not the folder asked for.
        struct stat status;
        const bool is_folder = ::stat(text, &status) == 0 && S_ISDIR(status.st_mode);
        return is_folder ? make_folder_result::made_or_exists : make_folder_result::failed;
    }
    return errno == ENOENT ? make_folder_result::parent_missing : make_folder_result::failed;
}

namespace {

// Failures of single entries are ignored: the folder then stays and its own
// removal reports them.
void remove_entries(folder_listing& folder)
{
    for (const folder_entry& entry : folder.entries()) {
        if (S_ISDIR(entry.mode)) {
            folder_listing sub(folder.fd(), entry.name.c_str(), false);
            if (sub.valid())
                remove_entries(sub);
            ::unlinkat(folder.fd(), entry.name.c_str(), AT_REMOVEDIR);
        } else {
            // Links go as links: what they lead to stays.
            ::unlinkat(folder.fd(), entry.name.c_str(), 0);
        }
    }
}

}  // namespace

}  // namespace qvsdk

bool remove_dir(const qvsdk::file_path& path)
{
    // A trailing separator would make the system resolve a link in the
    // folder's place; without it the link is seen, and refused below.
    std::string folder_text = path.native();
    while (folder_text.size() > 1 && folder_text.back() == '/')
        folder_text.pop_back();
    const char* text = folder_text.c_str();
    struct stat status;
    // A link in place of the folder is not followed into another tree.
    if (::lstat(text, &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    {
        qvsdk::folder_listing folder(AT_FDCWD, text, false);
        if (folder.valid())
            qvsdk::remove_entries(folder);
    }
    return ::rmdir(text) == 0;
}

bool remove_file(const qvsdk::file_path& path) { return std::remove(path.native().c_str()) == 0; }
