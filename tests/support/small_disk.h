#pragma once

// A disk of a few pages for tests of what a full disk does: a tmpfs mounted in
// a mount namespace of the calling thread's own, so nothing outside the test
// sees it. Making the namespace needs the right to mount (root here); without
// it the tests that need the disk skip.

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <string>

namespace small_disk {

// Mounts a tmpfs of `bytes` on the existing folder; false when it cannot.
inline bool Mount(const std::string& folder, std::size_t bytes)
{
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    // Private first: mounts below would otherwise reach the namespace copied from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    const std::string options = "size=" + std::to_string(bytes);
    return ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

inline void Unmount(const std::string& folder)
{
    ::umount2(folder.c_str(), MNT_DETACH);
}

// How a child process ended.
struct child_end {
    bool skipped = false;    // no disk could be made
    bool signalled = false;  // killed by a signal (a fault on a mapped page)
    int signal = 0;
    int code = 0;  // exit code otherwise
};

// Runs `body` in a child process with the small disk on `folder`; the body's
// result is the child's exit code (0 for success).
inline child_end RunOnSmallDisk(const std::string& folder, std::size_t bytes, const std::function<int()>& body)
{
    constexpr int cannotMount = 77;
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(Mount(folder, bytes) ? body() : cannotMount);
    child_end end;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        end.skipped = true;
        return end;
    }
    end.signalled = WIFSIGNALED(status);
    end.signal = end.signalled ? WTERMSIG(status) : 0;
    end.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end.skipped = !end.signalled && end.code == cannotMount;
    return end;
}

}  // namespace small_disk
