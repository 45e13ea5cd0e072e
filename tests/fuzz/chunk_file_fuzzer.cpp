// Reads any bytes as a chunk-file image. Every chunk the reader hands out must
// lie inside the input, and writing the chunks read again must give back the
// bytes they came from.

#include "qvsdk/utils/chunk_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Takes each input through the reader twice, by next_chunk and by the index of map_chunk_file, and
// traps when a check fails. The spans the walk collects feed write_again if the signature is
// valid, and their count must match the index's.
void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Borrows its bytes from the fuzzer's input, which must outlive it.
struct span {
    std::uint32_t id;
    const std::uint8_t* data;
    std::uint32_t length;
};

void require_inside(const std::uint8_t* input, std::size_t size, const std::uint8_t* data,
                    std::uint32_t length)
{
    // The length is held against the bytes left after data, not added to the pointer, which could
    // overflow: with 24 bytes and data at 20, at most 4 pass.
    require(data >= input + 16 && data <= input + size && length <= input + size - data);
}

void write_again(const std::uint8_t* input, const std::vector<span>& chunks)
{
    // A first pass without a buffer finds the size to allocate; the second must write the same
    // chunks in the same order.
    qvsdk::chunk_file measure(nullptr, 0, qvsdk::chunk_file_access::measure);
    require(measure.is_valid());
    for (const span& c : chunks)
        measure.write_chunk(c.id, c.data, c.length);

    std::vector<std::uint8_t> image(measure.size());
    qvsdk::chunk_file writer(image.data(), image.size(), qvsdk::chunk_file_access::write);
    require(writer.is_valid());
    for (const span& c : chunks)
        writer.write_chunk(c.id, c.data, c.length);
    // Two signatures are accepted, so the first 8 bytes may differ from the input's and are left
    // out.
    require(std::memcmp(image.data() + 8, input + 8, image.size() - 8) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    qvsdk::chunk_file reader(static_cast<const void*>(input), size);
    const bool valid = reader.is_valid();
    // The size is tested first, so memcmp never reads past a short input.
    require(valid == (size >= 8 && (std::memcmp(input, "QVCHF\0\0\1", 8) == 0 ||
                                    std::memcmp(input, "QVCFH\0\0\1", 8) == 0)));

    std::vector<span> chunks;
    while (const std::uint32_t id = reader.next_chunk()) {
        require(reader.chunk_id() == id);
        require_inside(input, size, reader.chunk_data(), reader.chunk_length());
        chunks.push_back({id, reader.chunk_data(), reader.chunk_length()});
    }
    if (valid)
        write_again(input, chunks);

    qvsdk::chunk_file indexed(static_cast<const void*>(input), size);
    indexed.map_chunk_file();
    std::size_t indexed_count = 0;
    for (const auto& [id, records] : indexed.chunk_index()) {
        for (const qvsdk::chunk_record& record : records) {
            require(record.id == id);
            require_inside(input, size, record.data, record.length);
        }
        // An id may recur, so records are summed over ids: A, B, A counts 2 + 1 = 3.
        indexed_count += records.size();
    }
    require(indexed_count == chunks.size());
    return 0;
}
