#include "qvsdk/utils/memory_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvsdk {

namespace {

bool file_length(int descriptor, std::uint64_t& length)
{
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || status.st_size < 0)
        return false;
    length = static_cast<std::uint64_t>(status.st_size);
    return true;
}

}  // namespace

memory_map::memory_map(const file_path& path, memory_map_type type, std::uint64_t size,
                       bool defer, bool truncate)
    : data(nullptr), size(0), type(type), open(false), descriptor(-1), mapped_length(0)
{
    const bool writable = type == memory_map_type::read_write;
    // 0666 is narrowed by the process's file-creation mask, as for any new data file.
    descriptor = ::open(path.to_string().c_str(),
                        writable ? O_RDWR | O_CREAT | O_CLOEXEC : O_RDONLY | O_CLOEXEC, 0666);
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
        if ((truncate || length < this->size) &&
            ::ftruncate(descriptor, static_cast<off_t>(this->size)) != 0) {
            // Mapped pages past the end of the file would fault when touched.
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
