#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qvsdk/utils/file_system.h"
#include "qvsdk/utils/macos/unique_dir.h"
#include "qvsdk/utils/macos/unique_fd.h"
#include "qvsdk/utils/strings.h"
#include "src/renderer/program_binary_cache.h"

namespace {

// Entries are native code run in the host's process: only what this user made
// and no one else can change is taken.
bool OwnedAndClosed(const struct stat& status)
{
    return status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

qvsdk::unique_fd OpenFolder(const qvsdk::file_path& folder)
{
    return qvsdk::unique_fd(::open(folder.native().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder, opened, when it is one this user owns.
bool OpenOwnFolder(const qvsdk::file_path& folder, qvsdk::unique_fd& opened, struct stat& status)
{
    opened = OpenFolder(folder);
    return opened.valid() && ::fstat(opened.get(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid();
}

// Takes a folder others could write out of the cache's way: renamed in one step
// (no reader, in this process or another, opens it by its name again), closed
// to others, and emptied of what it held; the empty folder is then removed.
// What cannot be removed stays in the renamed folder, which is never read.
bool SetAside(const qvsdk::file_path& folder, int opened)
{
    std::random_device random;
    const std::string aside = folder.native() + qvsdk::string_format(".%08x.unsafe", static_cast<unsigned>(random()));
    if (std::rename(folder.native().c_str(), aside.c_str()) != 0)
        return false;
    if (::fchmod(opened, 0700) != 0)
        return true;
    const int listed = ::dup(opened);
    const qvsdk::unique_dir listing(listed >= 0 ? ::fdopendir(listed) : nullptr);
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return true;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // Files, links and empty folders, none of them followed; the rest stays.
    for (const std::string& name : names) {
        if (::unlinkat(opened, name.c_str(), 0) != 0)
            ::unlinkat(opened, name.c_str(), AT_REMOVEDIR);
    }
    ::rmdir(aside.c_str());
    return true;
}

}  // namespace

qvsdk::file_path ProgramCacheFolder()
{
    const qvsdk::file_path support = qvsdk::get_user_data_path();
    if (support.native().empty())
        return {};
    return support.append(qvsdk::file_path("Quorvel/QV Pelorin/Kernel Cache"));
}

bool MakeCacheFolder(const qvsdk::file_path& folder)
{
    if (!make_dir(folder.stem()))
        return false;
    if (::mkdir(folder.native().c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    qvsdk::unique_fd opened;
    struct stat status {};
    if (!OpenOwnFolder(folder, opened, status))
        return false;
    // A folder found open to others is never closed and used again: anything
    // could have been put in it while it was open.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        if (!SetAside(folder, opened.get()) ||
            (::mkdir(folder.native().c_str(), 0700) != 0 && errno != EEXIST) ||
            !OpenOwnFolder(folder, opened, status) || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return false;
    }
    // Whatever the file-creation mask left: this user's alone.
    return (status.st_mode & 07777) == 0700 || ::fchmod(opened.get(), 0700) == 0;
}

bool TrustedCacheFolder(const qvsdk::file_path& folder)
{
    const qvsdk::unique_fd opened = OpenFolder(folder);
    struct stat status {};
    return opened.valid() && ::fstat(opened.get(), &status) == 0 && S_ISDIR(status.st_mode) &&
           OwnedAndClosed(status);
}

std::vector<unsigned char> ReadCacheFile(const qvsdk::file_path& path, std::uint64_t maxBytes)
{
    // Not blocking: a pipe under an entry's name must not hold the caller.
    const qvsdk::unique_fd file(::open(path.native().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || !OwnedAndClosed(status) ||
        status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > maxBytes)
        return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

bool WriteCacheFile(const qvsdk::file_path& path, const std::vector<unsigned char>& bytes)
{
    const char* name = path.native().c_str();
    qvsdk::unique_fd file(::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid())
        return false;
    // Written, not mapped: a disk that is full fails a write, where it would
    // fault on a mapped page.
    bool written = ::fchmod(file.get(), 0600) == 0;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t put = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        written = put > 0;
        if (written)
            done += static_cast<std::size_t>(put);
    }
    if (file.close() && written)
        return true;
    ::unlink(name);
    return false;
}

bool ReplaceCacheFile(const qvsdk::file_path& from, const qvsdk::file_path& to)
{
    return std::rename(from.native().c_str(), to.native().c_str()) == 0;
}

void RemoveCacheFile(const qvsdk::file_path& path)
{
    remove_file(path);
}
