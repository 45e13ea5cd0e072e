/*
 * Walks a folder entry by entry and, when recursive is set, the folders below it breadth first.
 * read_entry queues subfolders in pending as paths relative to the root and opens the front one
 * when the current listing runs out, so one listing is open at a time. With a and b in the root,
 * the contents of both come before those of a/x. finish clears enumerator, after which ++ does
 * nothing.
 */
#include "../folder_iterator.h"

#include "../qv_assert.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace qvsdk {

namespace {

// An empty folder adds no separator, which keeps entries of the root relative: "" and "a" give
// "a", while "a" and "b" give "a/b".
std::string join(const std::string& folder, const char* name)
{
    std::string result(folder);
    if (!result.empty() && result.back() != '/')
        result.push_back('/');
    return result.append(name);
}

bool is_dot_entry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

}  // namespace

folder_iterator::folder_iterator(const folder_enumerator* enumerator) : enumerator(enumerator)
{
    if (enumerator && open(std::string()))
        read_entry();
}

// entry points into the storage behind dir, so the two move together; the source is left at its
// end.
folder_iterator::folder_iterator(folder_iterator&& other) noexcept
    : enumerator(std::exchange(other.enumerator, nullptr)),
      dir(std::move(other.dir)),
      entry(std::exchange(other.entry, nullptr)),
      relative(std::move(other.relative)),
      pending(std::move(other.pending))
{
}

folder_iterator& folder_iterator::operator=(folder_iterator&& other) noexcept
{
    if (this != &other) {
        enumerator = std::exchange(other.enumerator, nullptr);
        dir = std::move(other.dir);
        entry = std::exchange(other.entry, nullptr);
        relative = std::move(other.relative);
        pending = std::move(other.pending);
    }
    return *this;
}

folder_iterator::~folder_iterator() = default;

folder_iterator& folder_iterator::operator++()
{
    if (enumerator)
        read_entry();
    return *this;
}

std::pair<int, file_path> folder_iterator::operator*() const
{
    QV_ASSERT(entry != nullptr);
    return {entry_is_folder() ? 1 : 0, file_path(join(relative, entry->d_name))};
}

// On failure finish has already run and enumerator is null.
bool folder_iterator::open(std::string relative_folder)
{
    dir.reset();
    entry = nullptr;
    relative = std::move(relative_folder);
    const std::string& root = enumerator->root.native();
    dir.reset(::opendir(relative.empty() ? root.c_str() : join(root, relative.c_str()).c_str()));
    if (!dir)
        finish();
    return dir != nullptr;
}

void folder_iterator::read_entry()
{
    for (;;) {
        entry = ::readdir(dir.get());
        if (entry) {
            // Queuing "." would list the same folder without end.
            if (enumerator->recursive && !is_dot_entry(entry->d_name) && entry_is_folder())
                pending.push_back(join(relative, entry->d_name));
            return;
        }
        if (pending.empty()) {
            finish();
            return;
        }
        std::string next = std::move(pending.front());
        pending.pop_front();
        if (!open(std::move(next)))
            return;
    }
}

bool folder_iterator::entry_is_folder() const
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    // Some file systems leave the type out of the listing.
    struct stat status;
    // A link is not followed, matching DT_LNK above, so links cannot lead the walk in circles.
    return ::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISDIR(status.st_mode);
}

void folder_iterator::finish() noexcept
{
    enumerator = nullptr;
    dir.reset();
    entry = nullptr;
    pending.clear();
}

}  // namespace qvsdk
