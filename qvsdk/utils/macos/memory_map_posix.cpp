#include "qvsdk/utils/memory_map.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvsdk {

namespace {

// Only regular files are mapped: anything else has no length to give.
bool file_length(int descriptor, std::uint64_t& length)
{
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0)
        return false;
    length = static_cast<std::uint64_t>(status.st_size);
    return true;
}

// Grows the file from length to size with zero bytes that are really written:
// a file grown by setting its length alone is sparse, and a page of it that the
// disk has no room for faults when touched through a mapping. On failure the
// file is given back its length.
bool fill_with_zeros(int descriptor, std::uint64_t length, std::uint64_t size)
{
    static const char zeros[65536] = {};
    for (std::uint64_t at = length; at < size;) {
        const std::uint64_t chunk = std::min<std::uint64_t>(sizeof zeros, size - at);
        const ssize_t written = ::pwrite(descriptor, zeros, static_cast<std::size_t>(chunk), static_cast<off_t>(at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // Should this fail too, the caller releases the file all the same.
            const int restored = ::ftruncate(descriptor, static_cast<off_t>(length));
            static_cast<void>(restored);
            return false;
        }
        at += static_cast<std::uint64_t>(written);
    }
    return true;
}

}  // namespace

memory_map::memory_map(const file_path& path, memory_map_type type, std::uint64_t size,
                       bool defer, bool truncate)
    : data(nullptr), size(0), type(type), open(false), descriptor(-1), mapped_length(0)
{
    const bool writable = type == memory_map_type::read_write;
    // 0666 is narrowed by the process's file-creation mask, as for any new data
    // file. Not blocking: a pipe under the name would hold the caller on open.
    descriptor = ::open(path.to_string().c_str(),
                        (writable ? O_RDWR | O_CREAT : O_RDONLY) | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor == -1)
        return;
    open = true;

    std::uint64_t length = 0;
    if (!file_length(descriptor, length)) {
        end_map();
        return;
    }
    this->size = size != 0 || (writable && truncate) ? size : length;

    if (writable) {
        const bool grown = length < this->size;
        if ((truncate && !grown && ::ftruncate(descriptor, static_cast<off_t>(this->size)) != 0) ||
            (grown && !fill_with_zeros(descriptor, length, this->size))) {
            // Mapped pages past the end of the file, or that the disk cannot
            // hold, would fault when touched.
            end_map();
            return;
        }
    } else if (this->size > length) {
        end_map();
        return;
    }

    if (this->size == 0)
        end_map();
    else if (!defer)
        remap(0, this->size);
}

memory_map::~memory_map()
{
    end_map();
}

std::uint64_t memory_map::remap(std::uint64_t offset, std::uint64_t size)
{
    if (descriptor == -1)
        return 0;
    if (data) {
        ::munmap(data, mapped_length);
        data = nullptr;
        mapped_length = 0;
    }

    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t delta = offset % page;
    const std::uint64_t start = offset - delta;

    // Pages past the end of the file fault when touched, so such a range is refused.
    std::uint64_t length = 0;
    if (size == 0 || !file_length(descriptor, length) || offset > length ||
        size > length - offset) {
        end_map();
        return start;
    }

    const int protection =
        type == memory_map_type::read_write ? PROT_READ | PROT_WRITE : PROT_READ;
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(size + delta), protection, MAP_SHARED,
                          descriptor, static_cast<off_t>(start));
    if (mapped == MAP_FAILED) {
        end_map();
        return start;
    }
    data = static_cast<std::uint8_t*>(mapped);
    mapped_length = size + delta;
    return start;
}

void memory_map::end_map()
{
    if (data)
        ::munmap(data, mapped_length);
    if (descriptor != -1)
        ::close(descriptor);
    descriptor = -1;
    mapped_length = 0;
    size = 0;
    data = nullptr;
}

}  // namespace qvsdk
