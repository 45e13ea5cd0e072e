#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "file_path.h"
#include "memory_map.h"
#include "qv_assert.h"

namespace qvsdk {

enum class chunk_file_access {
    read = 0,
    write = 1,    // a file, or in place into a caller's buffer
    measure = 2,  // nothing is stored; only the size grows
};

// One chunk of an image; data points into the image.
struct chunk_record {
    const std::uint8_t* data;
    std::uint32_t length;
    std::uint32_t id;
};

// The library's chunked container: an 8-byte header, then chunks of a u32 id,
// a u32 length and that many bytes, little-endian, up to the end of the image.
// The image is a file mapped by the object or a caller's buffer, which the
// object does not own and which must outlive it. The header is checked (or
// written) on the first is_valid, next_chunk or write_chunk.
//
// Writing a buffer of the right size: measure first (is_valid, then the same
// write_chunk calls), read size(), then write the same chunks into the buffer.
class chunk_file {
public:
    // Read maps the whole file; write creates the file or cuts it to the header.
    chunk_file(const file_path& path, chunk_file_access access);
    chunk_file(void* buffer, std::uint64_t length, chunk_file_access access);
    // Read access; the buffer is never written.
    chunk_file(const void* buffer, std::uint64_t length);

    chunk_file(const chunk_file&) = delete;
    chunk_file& operator=(const chunk_file&) = delete;

    bool is_valid();

    // Read access: steps to the next chunk and returns its id, or 0 at the end
    // of the image. A chunk whose head or data would run past the end ends it.
    std::uint32_t next_chunk();

    std::uint32_t chunk_id() const
    {
        QV_ASSERT(valid);
        return currentState.id;
    }
    const std::uint8_t* chunk_data() const { return currentState.data; }
    std::uint32_t chunk_length() const { return currentState.length; }

    // Appends a chunk (write and measure access). A file image grows by the chunk.
    void write_chunk(std::uint32_t chunkId, const void* chunkData, std::uint32_t dataSize);

    // Indexes the chunks from the current position to the end, once.
    void map_chunk_file();
    const std::unordered_map<std::uint32_t, std::vector<chunk_record>>& chunk_index() const
    {
        return index;
    }

    // The image's size; in measure access the size an image of the chunks
    // written so far takes (0 before the header check).
    std::uint64_t size() const { return image_size; }

private:
    struct chunk_state {
        const std::uint8_t* data;
        std::uint32_t length;
        std::uint32_t id;
        std::uint64_t chunkOffset;  // where the next chunk begins
    };

    void check_header();
    void take_map();

    file_path path;
    chunk_file_access access;
    bool valid = false;
    bool header_checked = false;
    std::uint8_t* data = nullptr;  // written only in write access
    std::uint64_t image_size = 0;
    chunk_state currentState{nullptr, 0, 0, 0};
    std::unordered_map<std::uint32_t, std::vector<chunk_record>> index;
    std::optional<memory_map> map;
};

}  // namespace qvsdk
