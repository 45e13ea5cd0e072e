/*
 * Opens a folder through openat and reads its entries with their own types, so a tree walk can
 * start each level from the descriptor of the level above.
 */
#include "folder_listing.h"

#include "unique_fd.h"

#include <fcntl.h>

#include <cstring>

namespace qvsdk {

folder_listing::folder_listing(int parent, const char* name, bool follow_link)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
    unique_fd folder(::openat(parent, name, flags));
    if (!folder.valid())
        return;
    // fdopendir takes the descriptor over only on success; after a failure unique_fd still closes
    // it.
    dir.reset(::fdopendir(folder.get()));
    if (dir)
        folder.release();  // the listing owns the descriptor now
}

int folder_listing::fd() const noexcept { return ::dirfd(dir.get()); }

std::vector<folder_entry> folder_listing::entries()
{
    std::vector<folder_entry> result;
    if (!dir)
        return result;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat status;
        if (::fstatat(fd(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // The name is copied because the next readdir may overwrite the entry.
        result.push_back({entry->d_name, status.st_mode});
    }
    return result;
}

}  // namespace qvsdk
