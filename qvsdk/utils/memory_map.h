#pragma once

#include <cstdint>

#include "file_path.h"

namespace qvsdk {

enum class memory_map_type {
    read_only = 0,
    read_write = 1,  // a missing file is created
};

// A file mapped into memory. The object owns the open file and the mapping and
// releases both in end_map and in its destructor. It never raises: a file that
// cannot be opened, sized or mapped leaves it empty (data null), so users test
// data before reading data[0, size).
class memory_map {
public:
    // A size of 0 maps the whole file, unless type is read_write with truncate
    // set, which cuts the file to nothing. For read_write the file is grown with
    // zero bytes to size, or cut to size when truncate is set. With defer set the
    // file is opened and sized but nothing is mapped until remap.
    memory_map(const file_path& path, memory_map_type type, std::uint64_t size, bool defer,
               bool truncate);
    ~memory_map();

    memory_map(const memory_map&) = delete;
    memory_map& operator=(const memory_map&) = delete;

    // Maps size bytes from offset and returns where the mapping really begins:
    // offset rounded down to the system's mapping granularity. The byte at file
    // position offset is then at data + (offset - result). A range that does not
    // lie within the file is refused like any other failure: the object is
    // released. The size field keeps the size the object was opened with.
    std::uint64_t remap(std::uint64_t offset, std::uint64_t size);

    // Releases the mapping and closes the file; later calls do nothing.
    void end_map();

    std::uint8_t* data;
    std::uint64_t size;
    memory_map_type type;
    bool open;  // set once the file was opened; end_map leaves it set

private:
#ifdef _WIN32
    void* file_handle;     // INVALID_HANDLE_VALUE when not open
    void* mapping_handle;  // INVALID_HANDLE_VALUE when not open
#else
    int descriptor;  // -1 when not open
    std::uint64_t mapped_length;
#endif
};

}  // namespace qvsdk
