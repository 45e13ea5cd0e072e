/*
 * Exercises memory_map on real scratch files: opening, creating, growing, cutting and remapping
 * them, then reading the bytes back. A typical test writes pattern() bytes, builds the map in an
 * inner block and compares what mapped() copies out. The block ends before the file is read back
 * or removed, so the map is already destroyed by then. The constructor takes the size after the
 * type, where 0 asks for the whole file unless truncation is on, then a flag that defers the first
 * view, then the truncation flag. The permission and full-disk tests are built only outside
 * Windows.
 */
#include "qvsdk/utils/memory_map.h"
#include "tests/utils/scratch_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/small_disk.h"
#endif

namespace {

using qvsdk::memory_map;
using qvsdk::memory_map_type;
using scratch_files::bytes;

// Views begin on multiples of this: the allocation granularity on Windows, the
// page size elsewhere.
std::uint64_t mapping_granularity()
{
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwAllocationGranularity;
#else
    return static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
#endif
}

std::string temp_file(const std::string& name)
{
    return scratch_files::path_for("memory_map_" + name);
}

// The i / 251 term breaks the 256-byte period that i * 7 alone would have, so a view that starts
// at the wrong page shows up as wrong bytes. For example, content[0] is 0 while content[4096] is
// 28672 + 16, which is 16 modulo 256.
bytes pattern(std::size_t length)
{
    bytes content(length);
    for (std::size_t i = 0; i < length; ++i)
        content[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return content;
}

// Copies map.size bytes from the start of the view, so it fits only maps whose view covers the
// whole size. After a remap, size is still the file length while the view may be shorter; the
// remap tests therefore compare just the range they asked for.
bytes mapped(const memory_map& map)
{
    return map.data ? bytes(map.data, map.data + map.size) : bytes();
}

TEST(MemoryMap, MissingFileReadOnlyIsEmpty)
{
    const std::string path = temp_file("missing");
    memory_map map(qvsdk::file_path(path), memory_map_type::read_only, 0, false, false);
    EXPECT_EQ(map.data, nullptr);
    EXPECT_EQ(map.size, 0u);
    EXPECT_FALSE(map.open);
    // The offset lies beyond the first granule, where a successful remap would return a nonzero
    // start. At a smaller offset, 0 could also mean a view from the beginning of the file.
    EXPECT_EQ(map.remap(mapping_granularity() + 1, 1), 0u);
    EXPECT_FALSE(scratch_files::exists(path));
}

TEST(MemoryMap, FolderThatDoesNotExistIsEmpty)
{
    // A read_write map creates a missing file, but not the folder that should hold it.
    const std::string path = temp_file("no_such_folder/file");
    memory_map map(qvsdk::file_path(path), memory_map_type::read_write, 16, false, false);
    EXPECT_EQ(map.data, nullptr);
    EXPECT_FALSE(map.open);
}

TEST(MemoryMap, ReadWriteCreatesZeroFilledFileAndWritesReachIt)
{
    const std::string path = temp_file("created");
    {
        memory_map map(qvsdk::file_path(path), memory_map_type::read_write, 100, false, false);
        ASSERT_NE(map.data, nullptr);
        EXPECT_EQ(map.size, 100u);
        EXPECT_TRUE(map.open);
        EXPECT_EQ(mapped(map), bytes(100, 0));
        map.data[0] = 0xAB;
        map.data[99] = 0xCD;
        // Ending the map drops the view and resets data and size, yet open stays true.
        map.end_map();
        EXPECT_EQ(map.data, nullptr);
        EXPECT_EQ(map.size, 0u);
        EXPECT_TRUE(map.open);
        // A second call, with nothing mapped any more, has to be harmless, as does the destructor
        // that follows it.
        map.end_map();
    }
    bytes expected(100, 0);
    expected[0] = 0xAB;
    expected[99] = 0xCD;
    EXPECT_EQ(scratch_files::read(path), expected);
    std::remove(path.c_str());
}

TEST(MemoryMap, ReadOnlyWholeFile)
{
    const std::string path = temp_file("whole");
    const bytes content = pattern(1000);
    scratch_files::write(path, content);
    {
        memory_map map(qvsdk::file_path(path), memory_map_type::read_only, 0, false, false);
        EXPECT_EQ(map.size, 1000u);
        EXPECT_EQ(mapped(map), content);
    }
    std::remove(path.c_str());
}

TEST(MemoryMap, EmptyFileMapsNothingAndIsClosed)
{
    const std::string path = temp_file("empty");
    scratch_files::write(path, {});
    for (memory_map_type type : {memory_map_type::read_only, memory_map_type::read_write}) {
        memory_map map(qvsdk::file_path(path), type, 0, false, false);
        EXPECT_EQ(map.data, nullptr);
        EXPECT_EQ(map.size, 0u);
        // open reports that the file could be opened, not that it is still held: it stays true
        // here although the next check shows the file closed.
        EXPECT_TRUE(map.open);
        // Only a closed file answers a remap with 0 for an offset past the first view.
        EXPECT_EQ(map.remap(mapping_granularity() + 1, 1), 0u);
        EXPECT_EQ(map.data, nullptr);
    }
    EXPECT_EQ(scratch_files::read(path).size(), 0u);
    std::remove(path.c_str());
}

// One row of the size rules: a file of file_length bytes is opened with type, size and truncate,
// and the last two fields give the expected view and the file length once the map is gone. The
// name also ends up in the scratch file's name.
struct size_case {
    const char* name;
    std::size_t file_length;
    memory_map_type type;
    std::uint64_t size;
    bool truncate;
    std::uint64_t mapped_size;  // 0: nothing mapped
    std::size_t file_length_after;
};

class MemoryMapSizes : public ::testing::TestWithParam<size_case> {};

TEST_P(MemoryMapSizes, SizeAndFileLength)
{
    const size_case& c = GetParam();
    const std::string path = temp_file(std::string("size_") + c.name);
    const bytes content = pattern(c.file_length);
    scratch_files::write(path, content);
    {
        memory_map map(qvsdk::file_path(path), c.type, c.size, false, c.truncate);
        EXPECT_EQ(map.size, c.mapped_size);
        if (c.mapped_size == 0) {
            EXPECT_EQ(map.data, nullptr);
        } else {
            ASSERT_NE(map.data, nullptr);
            bytes expected = content;
            // Covers both directions: for "cut" the 32 bytes shrink to the first 8, and for
            // "grown" the 4 bytes are followed by 12 zeros.
            expected.resize(c.mapped_size, 0);
            EXPECT_EQ(mapped(map), expected);
        }
    }
    const bytes after = scratch_files::read(path);
    EXPECT_EQ(after.size(), c.file_length_after);
    bytes kept = content;
    kept.resize(c.file_length_after, 0);
    EXPECT_EQ(after, kept);  // what stays of the file is unchanged, growth is zeros
    std::remove(path.c_str());
}

// The lambda makes each row's name the test's suffix, so names must be unique and use only
// letters, digits and underscores. Compare "whole_read_write" with "cut_to_nothing": both pass
// size 0, but with truncate set the 0 is taken literally and the file ends up empty.
INSTANTIATE_TEST_SUITE_P(
    Rules, MemoryMapSizes,
    ::testing::Values(
        size_case{"cut", 32, memory_map_type::read_write, 8, true, 8, 8},
        size_case{"prefix_kept_long", 32, memory_map_type::read_write, 8, false, 8, 32},
        size_case{"grown", 4, memory_map_type::read_write, 16, false, 16, 16},
        size_case{"grown_truncate", 4, memory_map_type::read_write, 16, true, 16, 16},
        size_case{"whole_read_write", 32, memory_map_type::read_write, 0, false, 32, 32},
        size_case{"cut_to_nothing", 32, memory_map_type::read_write, 0, true, 0, 0},
        size_case{"prefix_read_only", 32, memory_map_type::read_only, 8, false, 8, 32},
        size_case{"truncate_ignored_read_only", 32, memory_map_type::read_only, 8, true, 8, 32},
        // A read-only map cannot extend the file: the bytes past its end do not exist.
        size_case{"past_end_read_only", 32, memory_map_type::read_only, 64, false, 0, 32}),
    [](const ::testing::TestParamInfo<size_case>& info) { return std::string(info.param.name); });

// remap returns the file offset at which the view really begins, the requested offset rounded down
// to the granularity. Callers must add the difference to data. With a granularity of 4096, the
// fourth case asks for offset 5123, gets 4096 back and finds its bytes at data + 1027.
TEST(MemoryMap, RemapStartsOnTheMappingGranularity)
{
    const std::uint64_t granularity = mapping_granularity();
    const std::string path = temp_file("remap");
    const bytes content = pattern(static_cast<std::size_t>(granularity * 3));
    scratch_files::write(path, content);
    {
        memory_map map(qvsdk::file_path(path), memory_map_type::read_only, 0, true, false);
        EXPECT_EQ(map.data, nullptr);  // deferred
        EXPECT_EQ(map.size, content.size());

        struct {
            std::uint64_t offset, size, start;
        } const cases[] = {
            {0, 10, 0},
            {granularity - 1, 2, 0},
            {granularity, 10, granularity},
            {granularity + granularity / 4 + 3, 10, granularity},
            {granularity * 2 + 5, granularity - 5, granularity * 2},  // up to the last byte
        };
        // All cases share one map, so each remap also has to replace the view left by the one
        // before. The second case straddles a boundary: its view starts at 0 and must reach one
        // byte into the next granule.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.offset);
            EXPECT_EQ(map.remap(c.offset, c.size), c.start);
            ASSERT_NE(map.data, nullptr);
            const std::uint64_t delta = c.offset - c.start;
            EXPECT_EQ(bytes(map.data + delta, map.data + delta + c.size),
                      bytes(content.begin() + static_cast<std::ptrdiff_t>(c.offset),
                            content.begin() + static_cast<std::ptrdiff_t>(c.offset + c.size)));
            // size keeps describing the file, not the length of the current view.
            EXPECT_EQ(map.size, content.size());
        }
    }
    std::remove(path.c_str());
}

TEST(MemoryMap, RemapWritesThroughAtAnOffset)
{
    const std::uint64_t granularity = mapping_granularity();
    const std::string path = temp_file("remap_write");
    const bytes content = pattern(static_cast<std::size_t>(granularity * 2));
    scratch_files::write(path, content);
    // 17 bytes past a boundary, so the returned start differs from the offset and the writes below
    // have to begin at data[17].
    const std::uint64_t offset = granularity + 17;
    {
        memory_map map(qvsdk::file_path(path), memory_map_type::read_write, 0, true, false);
        const std::uint64_t start = map.remap(offset, 4);
        ASSERT_NE(map.data, nullptr);
        for (std::uint64_t i = 0; i < 4; ++i)
            map.data[offset - start + i] = 0xEE;
    }
    bytes expected = content;
    for (std::uint64_t i = 0; i < 4; ++i)
        expected[offset + i] = 0xEE;
    EXPECT_EQ(scratch_files::read(path), expected);
    std::remove(path.c_str());
}

TEST(MemoryMap, RemapPastTheEndReleasesTheMap)
{
    const std::uint64_t granularity = mapping_granularity();
    const std::string path = temp_file("remap_past_end");
    scratch_files::write(path, pattern(static_cast<std::size_t>(granularity + 100)));
    // The file is granularity + 100 bytes long. The first case ends 5 bytes past that and the
    // second starts beyond it. In the third, the wrapped sum is granularity - 1, which would pass
    // a plain comparison of offset + size with the length. The last asks for no bytes at all,
    // which releases the map too.
    struct {
        std::uint64_t offset, size;
    } const cases[] = {
        {granularity + 95, 10},
        {granularity * 4, 1},
        {granularity, UINT64_MAX},  // offset + size wraps around
        {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        // Built anew for each case, because a refused remap closes the file and the map can't be
        // used for the next one.
        memory_map map(qvsdk::file_path(path), memory_map_type::read_only, 0, false, false);
        ASSERT_NE(map.data, nullptr);
        map.remap(c.offset, c.size);
        EXPECT_EQ(map.data, nullptr);
        EXPECT_EQ(map.size, 0u);
        EXPECT_EQ(map.remap(granularity + 1, 1), 0u);  // the file was closed
    }
    std::remove(path.c_str());
}

#ifndef _WIN32
// Keeps the permission, set-id and sticky bits and drops the file type, so results compare
// directly with octal modes.
mode_t file_mode(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

// A new file gets 0666 less the bits in the mask: 022 gives 0644, 077 gives 0600 and 0 gives 0666.
TEST(MemoryMap, CreatedFileFollowsTheCreationMask)
{
    for (mode_t mask : {mode_t(022), mode_t(077), mode_t(0)}) {
        SCOPED_TRACE(mask);
        const std::string path = temp_file("mode");
        // The mask belongs to the whole process, so it is put back as soon as the map is gone.
        const mode_t previous = umask(mask);
        {
            memory_map map(qvsdk::file_path(path), memory_map_type::read_write, 4, false, false);
            // EXPECT rather than ASSERT, since a return from here would skip restoring the mask.
            EXPECT_NE(map.data, nullptr);
        }
        umask(previous);
        EXPECT_EQ(file_mode(path), 0666 & ~mask);
        // Each round needs the file gone, because an existing file would keep the mode of the
        // round before.
        std::remove(path.c_str());
    }
}

// Growing from 10 to 20 bytes with truncate set must reuse the file. One created afresh would take
// its mode from the mask, such as 0644 under 022.
TEST(MemoryMap, ExistingFileKeepsItsMode)
{
    const std::string path = temp_file("existing_mode");
    scratch_files::write(path, pattern(10));
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    {
        memory_map map(qvsdk::file_path(path), memory_map_type::read_write, 20, false, true);
        EXPECT_NE(map.data, nullptr);
    }
    EXPECT_EQ(file_mode(path), 0600u);
    std::remove(path.c_str());
}

// A file grown past what the disk holds is refused and keeps its length: a map
// over pages the disk cannot back would end the process when touched.
TEST(MemoryMap, GrowingPastAFullDiskLeavesTheMapEmpty)
{
    const std::string folder = temp_file("small_disk");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The body reports through its return value, a different number for each failed step, which is
    // checked below as end.code; a fault shows up as end.signalled instead.
    const small_disk::child_end end = small_disk::RunOnSmallDisk(folder, 64 * 1024, [&] {
        const std::string path = folder + "/grown";
        scratch_files::write(path, pattern(100));
        // Both sizes, 1 MiB and 200 KiB, exceed the 64 KiB disk, so neither may yield a view.
        for (std::uint64_t size : {std::uint64_t{1} << 20, std::uint64_t{200} * 1024}) {
            memory_map map(qvsdk::file_path(path), memory_map_type::read_write, size, false, false);
            if (map.data) {
                std::memset(map.data, 1, size);  // faults where the disk has no room
                return 1;
            }
        }
        // The refused attempts must leave the original 100 bytes, with no partial growth.
        if (scratch_files::read(path) != pattern(100))
            return 2;
        // What fits is mapped and written as ever.
        memory_map small(qvsdk::file_path(path), memory_map_type::read_write, 16 * 1024, false, false);
        if (!small.data)
            return 3;
        small.data[16 * 1024 - 1] = 7;
        small.end_map();
        const bytes after = scratch_files::read(path);
        return after.size() == 16 * 1024 && after.back() == 7 ? 0 : 4;
    });
    // Comes before the skip, because GTEST_SKIP returns from the test and would leave the folder
    // behind.
    rmdir(folder.c_str());
    if (end.skipped)
        GTEST_SKIP() << "no right to mount a small disk here";
    EXPECT_FALSE(end.signalled) << "signal " << end.signal;
    EXPECT_EQ(end.code, 0);
}
#endif

}  // namespace
