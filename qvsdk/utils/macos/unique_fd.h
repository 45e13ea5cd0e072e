#pragma once

#include <unistd.h>

#include <utility>

namespace qvsdk {

// Owns one file descriptor; -1 holds none.
class unique_fd {
public:
    unique_fd() = default;
    explicit unique_fd(int fd) noexcept : fd(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    unique_fd& operator=(unique_fd&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.fd, -1));
        return *this;
    }
    ~unique_fd() { reset(); }

    int get() const noexcept { return fd; }
    bool valid() const noexcept { return fd >= 0; }
    int release() noexcept { return std::exchange(fd, -1); }

    void reset(int new_fd = -1) noexcept
    {
        if (fd >= 0)
            ::close(fd);
        fd = new_fd;
    }

    // Closes now and reports the result, for writers that must know the data
    // reached the file.
    bool close() noexcept { return ::close(release()) == 0; }

private:
    int fd = -1;
};

}  // namespace qvsdk
