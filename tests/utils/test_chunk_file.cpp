/*
 * Drives chunk_file over memory buffers and real files, and compares the outcome with images
 * assembled by hand. An image is an eight-byte header followed by chunks, where a chunk is a
 * four-byte id, a four-byte length and the payload. image_of turns a list of chunks into such
 * bytes without using the class, write_all passes a list to a writer, and read_all walks a reader
 * back into a list, so a round trip can be checked both as bytes and as chunks. Damaged inputs are
 * made by trimming or extending what image_of returns.
 */
#include "qvsdk/utils/chunk_file.h"
#include "tests/utils/scratch_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using qvsdk::chunk_file;
using qvsdk::chunk_file_access;
using scratch_files::bytes;

struct chunk {
    std::uint32_t id;
    bytes data;
    // Equality covers id and payload, which lets whole lists of chunks be compared in a single
    // EXPECT_EQ.
    bool operator==(const chunk& other) const { return id == other.id && data == other.data; }
};

const bytes header = {'Q', 'V', 'C', 'H', 'F', 0, 0, 1};
// As long as the current header, with the fourth and fifth bytes swapped. Readers accept it, and
// write access replaces it with the current one.
const bytes older_header = {'Q', 'V', 'C', 'F', 'H', 0, 0, 1};

// Stores the low byte first whatever the host's byte order is: the value 5 becomes 5, 0, 0, 0.
void append_u32(bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The expected image, built independently of the writer.
bytes image_of(const std::vector<chunk>& chunks, const bytes& head = header)
{
    bytes out = head;
    for (const chunk& c : chunks) {
        // The head of a chunk takes eight bytes even when the payload is empty, so one chunk of
        // three bytes gives an image of 8 + 8 + 3 = 19 bytes.
        append_u32(out, c.id);
        append_u32(out, static_cast<std::uint32_t>(c.data.size()));
        out.insert(out.end(), c.data.begin(), c.data.end());
    }
    return out;
}

// Collects chunks until next_chunk returns 0, then checks that the reader no longer exposes a
// payload. An id of 0 would end the loop as well, so images passed here must not rely on chunks
// behind such an id. An invalid image yields an empty list.
std::vector<chunk> read_all(chunk_file& file)
{
    std::vector<chunk> chunks;
    while (const std::uint32_t id = file.next_chunk()) {
        EXPECT_EQ(file.chunk_id(), id);
        // Copies the payload out, because chunk_data points into the image and not into storage of
        // the list.
        chunks.push_back({id, bytes(file.chunk_data(), file.chunk_data() + file.chunk_length())});
    }
    EXPECT_EQ(file.chunk_data(), nullptr);
    EXPECT_EQ(file.chunk_length(), 0u);
    return chunks;
}

void write_all(chunk_file& file, const std::vector<chunk>& chunks)
{
    for (const chunk& c : chunks)
        file.write_chunk(c.id, c.data.data(), static_cast<std::uint32_t>(c.data.size()));
}

// path_for deletes a leftover of an earlier run, so the tests begin without the file. The prefix
// keeps these names apart from those of other tests sharing the folder.
std::string temp_file(const std::string& name)
{
    return scratch_files::path_for("chunk_file_" + name);
}

TEST(ChunkFile, WritesOneChunkIntoABuffer)
{
    // The fill value marks bytes the writer has not touched: after 19 bytes of image the remaining
    // 81 must still be 0xFF.
    bytes buffer(100, 0xFF);
    chunk_file file(buffer.data(), buffer.size(), chunk_file_access::write);
    const std::uint8_t data[] = {'a', 'b', 'c'};
    file.write_chunk(5, data, 3);

    const bytes expected = image_of({{5, {'a', 'b', 'c'}}});
    ASSERT_EQ(expected.size(), 19u);
    EXPECT_EQ(bytes(buffer.begin(), buffer.begin() + 19), expected);
    EXPECT_EQ(bytes(buffer.begin() + 19, buffer.end()), bytes(81, 0xFF));
    // For a buffer, size() is the capacity handed in and not the amount written. The reader below
    // is therefore given 19 explicitly.
    EXPECT_EQ(file.size(), 100u);

    chunk_file reader(static_cast<const void*>(buffer.data()), 19);
    EXPECT_TRUE(reader.is_valid());
    EXPECT_EQ(reader.next_chunk(), 5u);
    EXPECT_EQ(reader.chunk_length(), 3u);
    // Payloads are not copied: the pointer leads into the caller's buffer, behind 8 bytes of
    // header and 8 of chunk head.
    EXPECT_EQ(reader.chunk_data(), buffer.data() + 16);
    EXPECT_EQ(reader.next_chunk(), 0u);
    // Asking again after the end keeps returning 0.
    EXPECT_EQ(reader.next_chunk(), 0u);
}

TEST(ChunkFile, MeasureCountsTheHeaderFromTheCheckOn)
{
    chunk_file empty(nullptr, 0, chunk_file_access::measure);
    // Nothing is counted until the validity check runs; the check then adds the eight header
    // bytes.
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_TRUE(empty.is_valid());
    EXPECT_EQ(empty.size(), 8u);

    bytes unused(4);
    chunk_file measure(unused.data(), unused.size(), chunk_file_access::measure);
    const std::uint8_t data[] = {1, 2, 3};
    measure.write_chunk(5, data, 3);  // runs the check itself
    EXPECT_EQ(measure.size(), 19u);
    // A chunk without payload still adds its head: 19 + 8 = 27.
    measure.write_chunk(9, nullptr, 0);
    EXPECT_EQ(measure.size(), 27u);
    EXPECT_EQ(measure.next_chunk(), 0u);
    // The buffer started as four zero bytes and must stay so, even though measuring was given a
    // pointer to it.
    EXPECT_EQ(unused, bytes(4, 0));
}

TEST(ChunkFile, MeasureThenWriteThenReadBack)
{
    // The lists cover an image without chunks, an empty payload, a repeated id, the largest 32-bit
    // id and a payload of 1000 bytes.
    const std::vector<std::vector<chunk>> images = {
        {},
        {{1, {}}},
        {{3, {9}}, {3, {8, 7}}, {1, {}}},
        {{0xFFFFFFFFu, bytes(1000, 0x5A)}, {2, {1, 2, 3, 4}}},
    };
    for (const auto& chunks : images) {
        SCOPED_TRACE(chunks.size());
        chunk_file measure(nullptr, 0, chunk_file_access::measure);
        ASSERT_TRUE(measure.is_valid());
        write_all(measure, chunks);

        const bytes expected = image_of(chunks);
        ASSERT_EQ(measure.size(), expected.size());
        // The buffer has exactly the measured size, so a measurement that is too small would make
        // the writer run out of room, and one that is too large would leave 0xCC bytes at the end.
        bytes buffer(measure.size(), 0xCC);
        chunk_file writer(buffer.data(), buffer.size(), chunk_file_access::write);
        ASSERT_TRUE(writer.is_valid());
        write_all(writer, chunks);
        EXPECT_EQ(buffer, expected);

        chunk_file reader(static_cast<const void*>(buffer.data()), buffer.size());
        EXPECT_TRUE(reader.is_valid());
        EXPECT_EQ(read_all(reader), chunks);
    }
}

TEST(ChunkFile, HeaderChecks)
{
    struct {
        const char* name;
        bytes image;
        bool valid;
    } const cases[] = {
        {"written header", header, true},
        {"older header", older_header, true},
        {"different eighth byte", {'Q', 'V', 'C', 'H', 'F', 0, 0, 2}, false},
        {"different magic", {'Q', 'V', 'C', 'H', 'G', 0, 0, 1}, false},
        {"nonzero padding", {'Q', 'V', 'C', 'H', 'F', 0, 1, 1}, false},
        {"seven bytes", {'Q', 'V', 'C', 'H', 'F', 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The chunk after a valid header is read; after an invalid one nothing is.
        bytes image = c.image;
        append_u32(image, 4);
        append_u32(image, 0);
        // The seven-byte case passes its own length. With the appended chunk included, the image
        // would be 15 bytes long and would no longer test a header that is cut short.
        chunk_file reader(static_cast<const void*>(image.data()),
                          c.image.size() < 8 ? c.image.size() : image.size());
        EXPECT_EQ(reader.is_valid(), c.valid);
        EXPECT_EQ(reader.next_chunk(), c.valid ? 4u : 0u);
    }

    chunk_file none(nullptr, 0, chunk_file_access::read);
    EXPECT_FALSE(none.is_valid());
    EXPECT_EQ(none.size(), 0u);
    // A pointer that is not null does not make an image valid when the length is zero.
    chunk_file zero_length(static_cast<const void*>(header.data()), 0);
    EXPECT_FALSE(zero_length.is_valid());
    EXPECT_EQ(zero_length.next_chunk(), 0u);
}

TEST(ChunkFile, WriteReplacesTheOlderHeader)
{
    bytes buffer = image_of({}, older_header);
    // Room beyond the header, so the writer has a buffer of 20 bytes whose first eight hold the
    // older form.
    buffer.resize(20, 0);
    chunk_file writer(buffer.data(), buffer.size(), chunk_file_access::write);
    EXPECT_TRUE(writer.is_valid());
    EXPECT_EQ(bytes(buffer.begin(), buffer.begin() + 8), header);
}

TEST(ChunkFile, InvalidImagesWriteNothing)
{
    // One byte less than the header needs, so the writer is invalid and even the header must not
    // be written in part.
    bytes small(7, 0xEE);
    chunk_file writer(small.data(), small.size(), chunk_file_access::write);
    EXPECT_FALSE(writer.is_valid());
    const std::uint8_t data[] = {1};
    writer.write_chunk(3, data, 1);
    EXPECT_EQ(small, bytes(7, 0xEE));

    bytes image = image_of({{1, {2}}});
    const bytes original = image;
    // The constructor taking a const pointer and a size, without an access argument, opens the
    // image for reading.
    chunk_file reader(static_cast<const void*>(image.data()), image.size());
    reader.write_chunk(3, data, 1);  // read access never writes
    EXPECT_EQ(image, original);
    EXPECT_EQ(reader.next_chunk(), 1u);
}

// Each image is stored at the very end of its own heap block so that a read past
// its end is caught by the address sanitizer.
TEST(ChunkFile, DamagedImagesEndTheWalkInside)
{
    // The second chunk claims 0xFFFFFFFF bytes with a single one present. Its payload would start
    // at 17 + 8 = 25, and 25 + 0xFFFFFFFF wraps to 24 in 32-bit arithmetic, which is below the
    // image size of 26. A bounds check done that way would accept the chunk.
    bytes huge_length = image_of({{1, {7}}});
    append_u32(huge_length, 2);
    append_u32(huge_length, 0xFFFFFFFFu);
    huge_length.push_back(1);

    // The second chunk claims three bytes while two are left.
    bytes length_one_short = image_of({{1, {7}}, {2, {1, 2, 3}}});
    length_one_short.pop_back();

    // Four bytes follow the first chunk: an id with no length behind it.
    bytes half_head = image_of({{1, {7}}});
    append_u32(half_head, 2);

    // Seven of the eight head bytes are present. The claimed length is zero, so it is the head
    // itself that does not fit.
    bytes head_without_length_byte = image_of({{1, {7}}});
    append_u32(head_without_length_byte, 2);
    append_u32(head_without_length_byte, 0);
    head_without_length_byte.pop_back();

    for (const bytes& damaged : {huge_length, length_one_short, half_head,
                                 head_without_length_byte}) {
        SCOPED_TRACE(damaged.size());
        std::vector<std::uint8_t> block(damaged);
        chunk_file reader(static_cast<const void*>(block.data()), block.size());
        EXPECT_TRUE(reader.is_valid());
        EXPECT_EQ(read_all(reader), (std::vector<chunk>{{1, {7}}}));
        EXPECT_EQ(reader.next_chunk(), 0u);

        // A fresh reader is needed because mapping starts at the current position, and the first
        // one has reached the end. The index must stop at the same damaged chunk as the walk.
        chunk_file indexed(static_cast<const void*>(block.data()), block.size());
        indexed.map_chunk_file();
        EXPECT_EQ(indexed.chunk_index().size(), 1u);
    }
}

// next_chunk reports the end with the same 0 that it returns for a chunk of id 0. The position
// still moves past that chunk, so a further call finds the chunk behind it.
TEST(ChunkFile, IdZeroLooksLikeTheEnd)
{
    const bytes image = image_of({{1, {}}, {0, {5}}, {2, {}}});
    chunk_file reader(static_cast<const void*>(image.data()), image.size());
    EXPECT_EQ(reader.next_chunk(), 1u);
    EXPECT_EQ(reader.next_chunk(), 0u);
    EXPECT_EQ(reader.next_chunk(), 2u);
}

TEST(ChunkFile, MapChunkFileKeepsImageOrderPerId)
{
    const bytes image = image_of({{2, {10}}, {7, {20, 21}}, {2, {30, 31, 32}}});
    chunk_file reader(static_cast<const void*>(image.data()), image.size());
    reader.map_chunk_file();

    const auto& index = reader.chunk_index();
    ASSERT_EQ(index.size(), 2u);
    const auto& twos = index.at(2);
    ASSERT_EQ(twos.size(), 2u);
    EXPECT_EQ(twos[0].data, image.data() + 16);
    EXPECT_EQ(twos[0].length, 1u);
    // The second payload for id 2 starts at 35: 16 for header and first head, 1 byte of payload, 8
    // for the next head, its 2 bytes, and 8 for the third head.
    EXPECT_EQ(twos[1].data, image.data() + 16 + 1 + 8 + 2 + 8);
    EXPECT_EQ(twos[1].length, 3u);
    EXPECT_EQ(twos[1].id, 2u);
    ASSERT_EQ(index.at(7).size(), 1u);
    EXPECT_EQ(index.at(7)[0].data, image.data() + 16 + 1 + 8);
    EXPECT_EQ(index.at(7)[0].length, 2u);

    // Mapping a second time must not add the chunks again, and the reference taken before must
    // show the unchanged index.
    reader.map_chunk_file();
    EXPECT_EQ(index.size(), 2u);
    EXPECT_EQ(index.at(2).size(), 2u);
}

TEST(ChunkFile, MapChunkFileStartsAtTheCurrentPosition)
{
    const bytes image = image_of({{2, {}}, {7, {}}, {2, {}}});
    chunk_file reader(static_cast<const void*>(image.data()), image.size());
    // This consumes the first chunk of id 2, which leaves one of that id for the index.
    EXPECT_EQ(reader.next_chunk(), 2u);
    reader.map_chunk_file();
    EXPECT_EQ(reader.chunk_index().at(2).size(), 1u);
    EXPECT_EQ(reader.chunk_index().at(7).size(), 1u);
}

TEST(ChunkFile, FileImageGrowsByEachChunk)
{
    const std::string path = temp_file("two_chunks");
    scratch_files::write(path, bytes(64, 0x77));  // an existing, longer file is cut first
    const std::vector<chunk> chunks = {{4, {1, 2, 3, 4, 5}}, {4, {}}, {9, bytes(300, 0x42)}};
    {
        // The inner scope destroys the writer before the file is read back by its path.
        chunk_file writer(qvsdk::file_path(path), chunk_file_access::write);
        // A file image counts its header from opening on, before the validity check, where a
        // measuring object still reports 0.
        EXPECT_EQ(writer.size(), 8u);
        EXPECT_TRUE(writer.is_valid());
        write_all(writer, chunks);
        // Here the size follows the chunks: 8 + 13 + 8 + 308 = 337 bytes.
        EXPECT_EQ(writer.size(), image_of(chunks).size());
    }
    EXPECT_EQ(scratch_files::read(path), image_of(chunks));

    chunk_file reader(qvsdk::file_path(path), chunk_file_access::read);
    EXPECT_TRUE(reader.is_valid());
    EXPECT_EQ(reader.size(), image_of(chunks).size());
    EXPECT_EQ(read_all(reader), chunks);
    std::remove(path.c_str());
}

TEST(ChunkFile, FileWithoutChunksHoldsTheHeader)
{
    const std::string path = temp_file("header_only");
    {
        chunk_file writer(qvsdk::file_path(path), chunk_file_access::write);
        // No chunk is written, so the eight bytes found afterwards come from opening and checking
        // alone.
        EXPECT_TRUE(writer.is_valid());
    }
    EXPECT_EQ(scratch_files::read(path), header);
    std::remove(path.c_str());
}

TEST(ChunkFile, TruncatedFilesAreRefusedOrEndEarly)
{
    const std::string path = temp_file("truncated");
    // The full image has 8 + 10 + 11 = 29 bytes, and the first chunk ends at 18. A cut at 12 falls
    // into the first head, one at 17 removes the last payload byte, and one at 28 spoils the
    // second chunk while the first stays readable.
    const bytes full = image_of({{1, {1, 2}}, {2, {3, 4, 5}}});
    struct {
        std::size_t length;
        bool valid;
        std::vector<chunk> chunks;
    } const cases[] = {
        {0, false, {}},
        {7, false, {}},
        {8, true, {}},
        {12, true, {}},
        {17, true, {}},
        {18, true, {{1, {1, 2}}}},
        {full.size() - 1, true, {{1, {1, 2}}}},
        {full.size(), true, {{1, {1, 2}}, {2, {3, 4, 5}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        scratch_files::write(path, bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.length)));
        chunk_file reader(qvsdk::file_path(path), chunk_file_access::read);
        EXPECT_EQ(reader.is_valid(), c.valid);
        EXPECT_EQ(read_all(reader), c.chunks);
    }
    std::remove(path.c_str());
}

TEST(ChunkFile, FilesThatCannotBeMapped)
{
    const std::string missing = temp_file("missing");
    chunk_file reader(qvsdk::file_path(missing), chunk_file_access::read);
    EXPECT_FALSE(reader.is_valid());
    EXPECT_EQ(reader.next_chunk(), 0u);
    // Opening for reading must fail without creating the file.
    EXPECT_FALSE(scratch_files::exists(missing));

    chunk_file measure(qvsdk::file_path(missing), chunk_file_access::measure);
    EXPECT_TRUE(measure.is_valid());
    EXPECT_FALSE(scratch_files::exists(missing));  // measuring touches no file

    // The parent folder does not exist, so the file cannot be created. The writer must then ignore
    // chunks and keep a size of 0.
    const std::string no_folder = temp_file("no_such_folder/file");
    chunk_file writer(qvsdk::file_path(no_folder), chunk_file_access::write);
    EXPECT_FALSE(writer.is_valid());
    const std::uint8_t data[] = {1};
    writer.write_chunk(1, data, 1);
    EXPECT_EQ(writer.size(), 0u);
}

#ifdef QV_NO_ASSERTS
// Without assertions the programming errors are dropped: nothing is written
// outside the buffer, and the image stays well formed for later chunks.
TEST(ChunkFile, WithoutAssertionsBadChunksWriteNothing)
{
    bytes block(40, 0xEE);
    const std::size_t length = 30;  // the last 10 bytes stand guard
    chunk_file writer(block.data(), length, chunk_file_access::write);
    const std::uint8_t data[20] = {};
    // Id 0 is refused because readers would take it for the end of the image.
    writer.write_chunk(0, data, 1);
    writer.write_chunk(3, data, 15);  // 8 + 8 + 15 > 30
    // 8 + 8 + 14 = 30. This fits only if the two refused chunks before it did not move the write
    // position.
    writer.write_chunk(3, data, 14);  // fits exactly
    // An empty payload still needs eight bytes for its head, and none are left.
    writer.write_chunk(3, data, 0);   // no room left
    EXPECT_EQ(bytes(block.begin(), block.begin() + 30), image_of({{3, bytes(14, 0)}}));
    EXPECT_EQ(bytes(block.begin() + 30, block.end()), bytes(10, 0xEE));
    // Writing does not select a chunk for reading, so the answer is 0.
    EXPECT_EQ(writer.chunk_id(), 0u);
}
#else
using ChunkFileDeathTest = ::testing::Test;

TEST_F(ChunkFileDeathTest, ProgrammingErrorsAssert)
{
    // In this style the child process runs the test binary again up to the death statement instead
    // of continuing from a plain fork, which matters when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    bytes buffer(20, 0);
    const std::uint8_t data[8] = {};
    EXPECT_DEATH(
        {
            chunk_file writer(buffer.data(), buffer.size(), chunk_file_access::write);
            writer.write_chunk(0, data, 1);
        },
        "chunk_file.cpp:[0-9]+: assertion failed: chunkId > 0");
    // 8 + 8 + 5 = 21 bytes do not fit into 20.
    EXPECT_DEATH(
        {
            chunk_file writer(buffer.data(), buffer.size(), chunk_file_access::write);
            writer.write_chunk(1, data, 5);
        },
        "chunk_file.cpp:[0-9]+: assertion failed: fileSize >= currentState.chunkOffset \\+ "
        "sizeof\\(uint32_t\\) \\* 2 \\+ dataSize");
    // The writers above ran in child processes, so this buffer still holds zeros and has no valid
    // header. next_chunk finds nothing, and asking for the id of a chunk that is not there
    // asserts.
    EXPECT_DEATH(
        {
            chunk_file reader(static_cast<const void*>(buffer.data()), buffer.size());
            reader.next_chunk();
            reader.chunk_id();
        },
        "chunk_file.h:[0-9]+: assertion failed: valid");
}
#endif

}  // namespace
