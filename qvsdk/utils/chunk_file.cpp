/*
 * Builds and walks a chunked image that lies in a mapped file or a caller's buffer, or that exists
 * only as a running size in measure access. The constructors just attach the memory; check_header
 * then decides whether it is usable. currentState.chunkOffset is the shared cursor: next_chunk
 * moves it past the chunk it read, write_chunk past the chunk it stored. map_chunk_file walks the
 * same cursor, so next_chunk finds nothing more after it.
 */
#include "chunk_file.h"

#include <cstring>

namespace qvsdk {

namespace {

constexpr std::uint64_t header_size = 8;
constexpr std::uint64_t chunk_head_size = sizeof(std::uint32_t) * 2;
constexpr std::uint8_t written_header[header_size] = {'Q', 'V', 'C', 'H', 'F', 0, 0, 1};
constexpr std::uint8_t older_header[header_size] = {'Q', 'V', 'C', 'F', 'H', 0, 0, 1};

std::uint32_t read_u32(const std::uint8_t* bytes)
{
    // Assembled byte by byte, so neither the host's byte order nor the alignment of the address
    // matters: 01 02 00 00 gives 1 + 512 = 513.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void write_u32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

chunk_file::chunk_file(const file_path& path, chunk_file_access access)
    : path(path), access(access)
{
    index.max_load_factor(1.0f);
    if (access == chunk_file_access::read)
        map.emplace(path, memory_map_type::read_only, 0, false, false);
    else if (access == chunk_file_access::write)
        map.emplace(path, memory_map_type::read_write, header_size, false, true);
    if (map)
        take_map();
}

chunk_file::chunk_file(void* buffer, std::uint64_t length, chunk_file_access access)
    : access(access)
{
    index.max_load_factor(1.0f);
    // In measure access the buffer is ignored, and data stays null.
    if (buffer && access != chunk_file_access::measure) {
        data = static_cast<std::uint8_t*>(buffer);
        image_size = length;
    }
}

// Casting const away is sound because read access only compares the header, and write_chunk
// returns before storing anything.
chunk_file::chunk_file(const void* buffer, std::uint64_t length)
    : chunk_file(const_cast<void*>(buffer), length, chunk_file_access::read)
{
}

void chunk_file::take_map()
{
    // Both fields mirror the current map, so this must run after each emplace; the old pointer
    // dies with the old map.
    data = map->data;
    image_size = map->size;
}

void chunk_file::check_header()
{
    // Set before the outcome is known, so a failed check is remembered and not repeated.
    header_checked = true;
    valid = false;

    if (access == chunk_file_access::measure) {
        image_size = header_size;
        data = nullptr;
    } else {
        if (!data || image_size < header_size)
            return;
        // Writing stamps one header form, while reading accepts either.
        if (access == chunk_file_access::write)
            std::memcpy(data, written_header, header_size);
        else if (std::memcmp(data, written_header, header_size) != 0 &&
                 std::memcmp(data, older_header, header_size) != 0)
            return;
    }

    currentState = {nullptr, 0, 0, header_size};
    valid = true;
}

bool chunk_file::is_valid()
{
    if (!header_checked)
        check_header();
    return valid;
}

std::uint32_t chunk_file::next_chunk()
{
    if (!header_checked)
        check_header();

    const std::uint64_t offset = currentState.chunkOffset;
    // Every comparison is a subtraction from the size, so a damaged length cannot
    // wrap the offset around and point back into (or outside) the image.
    if (valid && access == chunk_file_access::read && data && offset < image_size &&
        image_size - offset >= chunk_head_size) {
        const std::uint32_t id = read_u32(data + offset);
        const std::uint32_t length = read_u32(data + offset + 4);
        // With a 30-byte image and offset 8, 30 - 8 - 8 leaves 14: a length of 14 is accepted, 15
        // ends the walk.
        if (length <= image_size - offset - chunk_head_size) {
            currentState = {data + offset + chunk_head_size, length, id,
                            offset + chunk_head_size + length};
            return id;
        }
    }

    // The offset stays put, so further calls fail the same test and return 0 again.
    currentState.data = nullptr;
    currentState.length = 0;
    currentState.id = 0;
    return 0;
}

void chunk_file::write_chunk(std::uint32_t chunkId, const void* chunkData,
                             std::uint32_t dataSize)
{
    QV_ASSERT(chunkId > 0);
    // Without assertions an id of 0 would end every later walk at this chunk.
    if (chunkId == 0)
        return;

    if (!header_checked)
        check_header();
    if (!valid || access == chunk_file_access::read)
        return;

    // The sum is 64-bit because chunk_head_size is, so a dataSize near the 32-bit limit does not
    // wrap.
    const std::uint64_t grown = chunk_head_size + dataSize;
    if (access == chunk_file_access::measure) {
        // Chunks of 5 and 0 bytes measure 8 + 13 + 8 = 29 with the header.
        image_size += grown;
        return;
    }

    if (map) {
        // Grown from the end of what was written, so that a map that failed
        // earlier (size 0) does not leave the image short of a later chunk.
        map.reset();
        map.emplace(path, memory_map_type::read_write, currentState.chunkOffset + grown, false,
                    false);
        take_map();
    }
    if (!data)
        return;

    const std::uint64_t fileSize = image_size;
    QV_ASSERT(fileSize >= currentState.chunkOffset + sizeof(uint32_t) * 2 + dataSize);
    // Without assertions a chunk that does not fit is dropped, never written past the end.
    if (currentState.chunkOffset > fileSize || fileSize - currentState.chunkOffset < grown)
        return;

    std::uint8_t* head = data + currentState.chunkOffset;
    write_u32(head, chunkId);
    write_u32(head + 4, dataSize);
    // An empty chunk may come with a null chunkData, which memcpy must not be given even for zero
    // bytes.
    if (dataSize > 0)
        std::memcpy(head + chunk_head_size, chunkData, dataSize);
    currentState.chunkOffset += grown;
}

void chunk_file::map_chunk_file()
{
    // A filled index is kept as it is, so a second call adds no duplicates.
    if (!index.empty())
        return;
    // Chunks that share an id are kept together in image order.
    while (const std::uint32_t id = next_chunk())
        index[id].push_back({currentState.data, currentState.length, id});
}

}  // namespace qvsdk
