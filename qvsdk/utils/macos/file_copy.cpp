#include "../file_stats.h"
#include "../file_system.h"
#include "folder_listing.h"
#include "unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

namespace qvsdk {

namespace {

bool same_entry(const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool copy_bytes(int from, int to)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t written = 0; written < count;) {
            const ssize_t step = ::write(to, buffer + written, static_cast<size_t>(count - written));
            if (step < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            written += step;
        }
    }
}

// Copies one regular file, each name relative to its folder descriptor. A
// failed read, write or close is a failed copy: a short file is not a copy.
bool copy_regular_file(int from_folder, const char* from, int to_folder, const char* to,
                       int extra_flags)
{
    // Non-blocking open: a pipe must not stall the copy before it is refused.
    unique_fd source(::openat(from_folder, from, O_RDONLY | O_CLOEXEC | O_NONBLOCK | extra_flags));
    struct stat source_status;
    if (!source.valid() || ::fstat(source.get(), &source_status) != 0 || !S_ISREG(source_status.st_mode))
        return false;
    // Emptying the destination would destroy a source that is the same file.
    struct stat target_status;
    if (::fstatat(to_folder, to, &target_status, 0) == 0 && same_entry(source_status, target_status))
        return false;
    unique_fd target(::openat(to_folder, to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | extra_flags, 0666));
    if (!target.valid())
        return false;
    return copy_bytes(source.get(), target.get()) && target.close();
}

bool copy_link(int from_folder, const char* from, int to_folder, const char* to)
{
    std::string link_text(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(from_folder, from, link_text.data(), link_text.size());
        if (length < 0)
            return false;
        if (static_cast<size_t>(length) < link_text.size()) {
            link_text.resize(static_cast<size_t>(length));
            break;
        }
        link_text.resize(link_text.size() * 2);
    }
    if (::symlinkat(link_text.c_str(), to_folder, to) == 0)
        return true;
    // An older link of that name is replaced; anything else stays and fails.
    struct stat existing;
    if (errno != EEXIST || ::fstatat(to_folder, to, &existing, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISLNK(existing.st_mode) || ::unlinkat(to_folder, to, 0) != 0)
        return false;
    return ::symlinkat(link_text.c_str(), to_folder, to) == 0;
}

// Neither side is followed through a link: a link is copied as a link, and a
// link already in the destination is never written through.
bool copy_entries(folder_listing& from, folder_listing& to)
{
    bool copied = true;
    for (const folder_entry& entry : from.entries()) {
        const char* name = entry.name.c_str();
        if (S_ISDIR(entry.mode)) {
            if (::mkdirat(to.fd(), name, 0777) != 0 && errno != EEXIST) {
                copied = false;
                continue;
            }
            folder_listing from_sub(from.fd(), name, false);
            folder_listing to_sub(to.fd(), name, false);
            copied = from_sub.valid() && to_sub.valid() && copy_entries(from_sub, to_sub) && copied;
        } else if (S_ISLNK(entry.mode)) {
            copied = copy_link(from.fd(), name, to.fd(), name) && copied;
        } else {
            // Pipes, sockets and devices have no bytes to copy.
            copied = S_ISREG(entry.mode) && copy_regular_file(from.fd(), name, to.fd(), name, O_NOFOLLOW)
                && copied;
        }
    }
    return copied;
}

struct free_deleter {
    void operator()(char* text) const noexcept { std::free(text); }
};

std::string real_folder_text(const file_path& path)
{
    const std::unique_ptr<char, free_deleter> real(::realpath(path.native().c_str(), nullptr));
    if (!real)
        return {};
    std::string text(real.get());
    if (text.back() != '/')
        text.push_back('/');
    return text;
}

// Whether `inner` names `outer` or a folder below it, after resolving links.
bool is_same_or_inside(const file_path& inner, const file_path& outer)
{
    const std::string inner_text = real_folder_text(inner);
    const std::string outer_text = real_folder_text(outer);
    return !inner_text.empty() && !outer_text.empty()
        && inner_text.compare(0, outer_text.size(), outer_text) == 0;
}

bool same_folder(int first, int second)
{
    struct stat first_status, second_status;
    return ::fstat(first, &first_status) == 0 && ::fstat(second, &second_status) == 0
        && same_entry(first_status, second_status);
}

}  // namespace

}  // namespace qvsdk

bool copy_file(const qvsdk::file_path& source, const qvsdk::file_path& destination)
{
    return qvsdk::copy_regular_file(AT_FDCWD, source.native().c_str(), AT_FDCWD,
                                    destination.native().c_str(), 0);
}

bool copy_dir(const qvsdk::file_path& source, const qvsdk::file_path& destination)
{
    using qvsdk::file_stats;
    if (file_stats(source).kind != file_stats::kind_folder
        || file_stats(destination).kind != file_stats::kind_folder)
        return false;
    // A copy into its own tree would copy itself again without end.
    if (qvsdk::is_same_or_inside(destination, source))
        return false;
    const qvsdk::file_path target = destination.append(source.leaf(true));
    make_dir(target);
    qvsdk::folder_listing from(AT_FDCWD, source.native().c_str(), true);
    qvsdk::folder_listing to(AT_FDCWD, target.native().c_str(), false);
    // Copying a folder onto itself (into its own parent) would only empty its files.
    if (!from.valid() || !to.valid() || qvsdk::same_folder(from.fd(), to.fd()))
        return false;
    return qvsdk::copy_entries(from, to);
}
