/*
 * Takes a path's status once, in the constructor, and works out a folder's size only when size()
 * is asked. A file's size is the stored one, while a folder's tree is walked anew at each call.
 * The walk opens subfolders relative to the descriptor of the one above and adds into a single
 * running total.
 */
#include "../file_stats.h"
#include "folder_listing.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace qvsdk {

namespace {

struct entry_status {
    std::uint64_t size;
    std::int64_t creation_time;
    std::int64_t modification_time;
    mode_t mode;
};

// Follows links.
bool read_status(const char* path, entry_status& status)
{
#if defined(__APPLE__)
    struct stat result;
    if (::stat(path, &result) != 0)
        return false;
    status = {static_cast<std::uint64_t>(result.st_size), result.st_birthtimespec.tv_sec,
              result.st_mtimespec.tv_sec, result.st_mode};
#else
    // Linux runs the same build; its stat has no birth time, statx has.
    struct statx result;
    if (::statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &result) != 0)
        return false;
    // The mask tells whether the file system supplied a birth time; without one the result is 0.
    const std::int64_t birth = (result.stx_mask & STATX_BTIME) ? result.stx_btime.tv_sec : 0;
    status = {result.stx_size, birth, result.stx_mtime.tv_sec, result.stx_mode};
#endif
    return true;
}

void add_sizes(folder_listing& folder, std::uint64_t& total)
{
    for (const folder_entry& entry : folder.entries()) {
        // The mode is the entry's own, so a link to a folder does not come here and links in a
        // circle cannot trap the walk.
        if (S_ISDIR(entry.mode)) {
            folder_listing sub(folder.fd(), entry.name.c_str(), false);
            if (sub.valid())
                add_sizes(sub, total);
            continue;
        }
        // A link counts what it leads to, unless that is a folder.
        struct stat status;
        if (::fstatat(folder.fd(), entry.name.c_str(), &status, 0) == 0 && !S_ISDIR(status.st_mode))
            total += static_cast<std::uint64_t>(status.st_size);
    }
}

}  // namespace

file_stats::file_stats(const file_path& path) : path(path)
{
    entry_status status;
    if (!read_status(path.native().c_str(), status))
        return;
    exists = 1;
    file_size = status.size;
    creation_time = status.creation_time;
    modification_time = status.modification_time;
    if (S_ISDIR(status.mode))
        kind = kind_folder;
    else if (S_ISREG(status.mode))
        kind = kind_file;
}

std::uint64_t file_stats::size() const
{
    if (kind != kind_folder)
        return file_size;
    std::uint64_t total = 0;
    calc_folder_size(path, total);
    return total;
}

void file_stats::calc_folder_size(file_path folder, std::uint64_t& total) const
{
    // The top folder may be reached through a link, those below may not. If it cannot be opened,
    // entries() is empty and total stays unchanged.
    folder_listing listing(AT_FDCWD, folder.native().c_str(), true);
    add_sizes(listing, total);
}

}  // namespace qvsdk
