#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "image_codecs.h"
#include "qvsdk/utils/macos/unique_fd.h"

namespace headless {

ImageFile OpenImageFile(const std::string& path)
{
    const auto fail = [&path](const std::string& reason) {
        return std::runtime_error("cannot open " + path + ": " + reason);
    };
    // Opened without waiting: a FIFO with no writer would hold the open for ever.
    qvsdk::unique_fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        throw fail(std::strerror(errno));
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        throw fail(std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        throw fail("it is a folder");
    if (!S_ISREG(status.st_mode))
        throw fail("it is no regular file");
    // Reads of a regular file never wait; the stream reads it as files are read.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw fail(std::strerror(errno));
    ImageFile file(::fdopen(fd.get(), "rb"), std::fclose);
    if (!file)
        throw fail(std::strerror(errno));
    fd.release();
    return file;
}

}  // namespace headless
