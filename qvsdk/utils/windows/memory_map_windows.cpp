/*
 * Maps a file, or a window of it, into memory through Win32. The constructor opens the file,
 * settles its length, creates a mapping object and, unless deferred, has remap show the whole
 * range; later remap calls move the window. Both handles stay open between views because remap
 * needs them. Failures once the file is open go through end_map, which releases everything and
 * leaves data null and size 0.
 */
#include "qvsdk/utils/memory_map.h"

#include <windows.h>

#include <cstdint>

namespace qvsdk {

namespace {

bool file_length(HANDLE file, std::uint64_t& length)
{
    LARGE_INTEGER value;
    if (!::GetFileSizeEx(file, &value) || value.QuadPart < 0)
        return false;
    length = static_cast<std::uint64_t>(value.QuadPart);
    return true;
}

// SetEndOfFile cuts or extends at the file pointer, so the pointer is moved first. A length above
// INT64_MAX would turn negative in the cast.
bool set_file_length(HANDLE file, std::uint64_t length)
{
    if (length > static_cast<std::uint64_t>(INT64_MAX))
        return false;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(length);
    return ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

// Views must begin on a multiple of this, which is larger than the page size.
std::uint64_t allocation_granularity()
{
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return info.dwAllocationGranularity;
}

}  // namespace

memory_map::memory_map(const file_path& path, memory_map_type type, std::uint64_t size,
                       bool defer, bool truncate)
    : data(nullptr),
      size(0),
      type(type),
      open(false),
      file_handle(INVALID_HANDLE_VALUE),
      mapping_handle(INVALID_HANDLE_VALUE)
{
    const bool writable = type == memory_map_type::read_write;
    HANDLE file = ::CreateFileW(path.native().c_str(),
                                writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                writable ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    file_handle = file;
    open = true;

    std::uint64_t length = 0;
    if (!file_length(file, length)) {
        end_map();
        return;
    }
    // A size of 0 means the file's present length, except when truncating for writing, where it
    // really means empty.
    this->size = size != 0 || (writable && truncate) ? size : length;

    if (writable) {
        if ((truncate || length < this->size) && !set_file_length(file, this->size)) {
            end_map();
            return;
        }
    } else if (this->size > length) {
        end_map();
        return;
    }

    // Windows cannot map an empty file. A truncation to 0 has already taken effect here.
    if (this->size == 0) {
        end_map();
        return;
    }

    // Sized 0: the mapping object spans the file as it now is.
    HANDLE mapping = ::CreateFileMappingW(file, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY,
                                          0, 0, nullptr);
    // Failure is a null handle here, whereas the members mark none with INVALID_HANDLE_VALUE, so
    // null is never stored.
    if (!mapping) {
        end_map();
        return;
    }
    mapping_handle = mapping;

    if (!defer)
        remap(0, this->size);
}

memory_map::~memory_map()
{
    end_map();
}

std::uint64_t memory_map::remap(std::uint64_t offset, std::uint64_t size)
{
    if (mapping_handle == INVALID_HANDLE_VALUE)
        return 0;
    if (data) {
        ::UnmapViewOfFile(data);
        data = nullptr;
    }

    // The view starts at the granularity multiple at or below offset. With 65536, offset 70000
    // gives delta 4464 and start 65536, so the requested byte lies at data + 4464.
    const std::uint64_t delta = offset % allocation_granularity();
    const std::uint64_t start = offset - delta;

    std::uint64_t length = 0;
    // offset > length is tested first so that length - offset cannot wrap; adding offset and size
    // could overflow.
    if (size == 0 || !file_length(static_cast<HANDLE>(file_handle), length) || offset > length ||
        size > length - offset) {
        end_map();
        return start;
    }

    const DWORD access =
        type == memory_map_type::read_write ? FILE_MAP_READ | FILE_MAP_WRITE : FILE_MAP_READ;
    void* view = ::MapViewOfFile(static_cast<HANDLE>(mapping_handle), access,
                                 static_cast<DWORD>(start >> 32), static_cast<DWORD>(start),
                                 static_cast<SIZE_T>(size + delta));
    if (!view) {
        end_map();
        return start;
    }
    data = static_cast<std::uint8_t*>(view);
    return start;
}

void memory_map::end_map()
{
    if (data)
        ::UnmapViewOfFile(data);
    if (mapping_handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(static_cast<HANDLE>(mapping_handle));
    if (file_handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(static_cast<HANDLE>(file_handle));
    // Resetting the members makes a second call, such as the destructor's, harmless.
    mapping_handle = INVALID_HANDLE_VALUE;
    file_handle = INVALID_HANDLE_VALUE;
    size = 0;
    data = nullptr;
}

}  // namespace qvsdk
