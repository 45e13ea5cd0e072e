#include "../instance_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace installer {

namespace {

// The lock file, made when missing. Never through a link; closed in the
// copy tools this process starts, so that none keeps the lock after it.
int open_lock_file(const char* path)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        int file = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (file >= 0 || errno != ENOENT)
            return file;
        file = open(path, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (file >= 0) {
            // Readable by every user whatever the umask: a lock is taken
            // through a descriptor opened for reading.
            fchmod(file, 0644);
            return file;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

}  // namespace

instance_lock::~instance_lock()
{
    if (descriptor >= 0)
        close(descriptor);
}

bool instance_lock::take(const qvsdk::file_path& place)
{
    if (descriptor >= 0)
        return true;
    if (place.native().empty())
        return true;
    const int file = open_lock_file(place.native().c_str());
    if (file < 0)
        return true;
    int taken;
    do {
        taken = flock(file, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    if (taken != 0) {
        const bool busy = errno == EWOULDBLOCK;
        close(file);
        return !busy;
    }
    descriptor = file;
    return true;
}

bool instance_lock::held() const
{
    return descriptor >= 0;
}

}  // namespace installer
