/*
 * Reads a whole image file into memory. An empty vector stands for every refusal: a failed open or
 * read, something other than a regular file, or a size of zero or above the limit.
 */
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qvsdk/utils/macos/unique_fd.h"
#include "src/renderer/texture_file_pixels.h"

std::vector<std::uint8_t> ReadImageFile(const qvsdk::file_path& path)
{
    constexpr std::int64_t maxBytes = 0x7fffffff;
    // Not blocking on open; only a regular file, whose reads never wait, is read.
    const qvsdk::unique_fd file(::open(path.native().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
        status.st_size > maxBytes)
        return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    // One read may return fewer bytes than asked for, so each pass continues at `done`; a read
    // interrupted by a signal is simply repeated.
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {};
        // Cut shorter while read: what is there.
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}
