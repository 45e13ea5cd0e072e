// The DDS reader's layout of files built here: no graphics context needed.

#include <gtest/gtest.h>

#include "src/renderer/dds_file.h"
#include "tests/renderer/dds_test_files.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using dds_test_files::Put;
using dds_test_files::SolidChain;

// Compressed blocks cover 4 by 4 pixels and partial blocks count as whole: side 18 needs 5 by 5 =
// 25 blocks, side 9 needs 3 by 3 = 9. ReadDdsFile returns null on success and otherwise the reason
// as text.
TEST(DdsFile, LevelsFollowEachOtherWithSidesRoundedDown)
{
    const bytes file = SolidChain(36, 6);
    DdsFile layout;
    ASSERT_EQ(ReadDdsFile(file.data(), file.size(), layout), nullptr);
    EXPECT_EQ(layout.format, DdsFormat::dxt1);
    EXPECT_EQ(layout.blockBytes, 8u);
    const int sides[] = {36, 18, 9, 4, 2, 1};
    const std::uint64_t blocks[] = {81, 25, 9, 1, 1, 1};
    ASSERT_EQ(layout.levels.size(), 6u);
    // The levels start after the 4-byte magic and the 124-byte header.
    std::uint64_t offset = 128;
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layout.levels[i].width, sides[i]);
        EXPECT_EQ(layout.levels[i].height, sides[i]);
        EXPECT_EQ(layout.levels[i].offset, offset);
        EXPECT_EQ(layout.levels[i].bytes, blocks[i] * 8);
        offset += blocks[i] * 8;
    }
    // The 118 blocks of 8 bytes end at 128 + 944 = 1072, so the levels use up the file to its last
    // byte.
    EXPECT_EQ(offset, file.size());
}

// The depth field at offset 24 counts only when the volume flag 0x200000 is set at offset 112.
// Offsets are from the start of the file, magic included.
TEST(DdsFile, OnlyAVolumeCountsItsDepthAsLayers)
{
    const struct {
        const char* what;
        std::uint32_t depth;
        bool volume;
        bool array;
        std::uint32_t layers;
    } cases[] = {
        {"flat, no depth", 0, false, false, 1},
        {"flat with a depth field", 3, false, false, 1},
        {"volume of three", 3, true, true, 3},
        {"volume without depth", 0, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bytes file = SolidChain(8, 1);
        Put(file, 24, c.depth);
        if (c.volume)
            Put(file, 112, 0x200000);
        // Room for every slice: the blocks of the first, repeated.
        const bytes slice(file.begin() + 128, file.end());
        // A side of 8 takes four blocks, 32 bytes; three layers need 96.
        for (std::uint32_t i = 1; i < c.layers; ++i)
            file.insert(file.end(), slice.begin(), slice.end());
        DdsFile layout;
        ASSERT_EQ(ReadDdsFile(file.data(), file.size(), layout), nullptr);
        // The depth is reported as the file has it, even for a flat texture where it adds no
        // layers.
        EXPECT_EQ(layout.depth, c.depth);
        EXPECT_EQ(layout.array, c.array);
        EXPECT_EQ(layout.layers, c.layers);
        // A level's size covers all its layers, not one slice.
        EXPECT_EQ(layout.levels[0].bytes, slice.size() * c.layers);
    }
}

TEST(DdsFile, ClaimsBeyondTheFileAreRefused)
{
    // Changes one field of a file that is otherwise valid, so a refusal can only come from that
    // field.
    const auto with = [](std::size_t offset, std::uint32_t value) {
        bytes file = SolidChain(36, 6);
        Put(file, offset, value);
        return file;
    };
    bytes cut = SolidChain(36, 6);
    cut.pop_back();
    bytes noMipFlag = with(8, 0x1 | 0x1000);  // one level read, the rest ignored
    // A side of 36 allows six levels, 36, 18, 9, 4, 2 and 1, so a count of seven is already too
    // many. The reasons are compared word for word, and a reworded message in the reader has to be
    // changed here as well.
    const struct {
        const char* what;
        bytes file;
        const char* reason;
    } cases[] = {
        {"a seventh level", with(28, 7), "more mip levels than the sides allow"},
        {"last level cut short", cut, "the file ends before its last level"},
        {"side over the limit", with(16, DdsMaxSide + 1), "width or height is 0 or too large"},
        {"volume deeper than the limit", [&] {
             // Depth is ignored in a flat file, so the volume flag has to be set too for the limit
             // to apply.
             bytes file = with(24, DdsMaxSide + 1);
             Put(file, 112, 0x200000);
             return file;
         }(), "depth is too large"},
        {"code DX10", [&] {
             bytes file = SolidChain(36, 6);
             std::memcpy(file.data() + 84, "DX10", 4);
             return file;
         }(), "four-character code is not DXT1, DXT3 or DXT5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DdsFile layout;
        const char* reason = ReadDdsFile(c.file.data(), c.file.size(), layout);
        ASSERT_NE(reason, nullptr);
        EXPECT_STREQ(reason, c.reason);
    }
    DdsFile layout;
    ASSERT_EQ(ReadDdsFile(noMipFlag.data(), noMipFlag.size(), layout), nullptr);
    EXPECT_EQ(layout.levels.size(), 1u);
    // A mip count of 0 under the flag is one level, as writers mean it.
    const bytes zero = with(28, 0);
    ASSERT_EQ(ReadDdsFile(zero.data(), zero.size(), layout), nullptr);
    // The same layout served the read before, so a single level also shows that a new read
    // replaces the old levels and does not add to them.
    EXPECT_EQ(layout.levels.size(), 1u);
}

}  // namespace
