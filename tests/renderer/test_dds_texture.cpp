// DDS files made by ImageMagick, read by the texture manager and read back
// from OpenGL level by level, against ImageMagick's own decoding of the same
// blocks; and damaged copies of them, which must give no texture.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "src/renderer/dds_file.h"
#include "src/renderer/gl_handles.h"
#include "src/renderer/texture_manager.h"
#include "tests/renderer/dds_test_files.h"
#include "tests/renderer/gpu_fixture.h"
#include "tests/renderer/texture_file_support.h"

namespace {

using namespace texture_files;
using dds_test_files::SolidChain;
using DdsTextureTest = GpuTest;

// Decoders of the formats may round the interpolated colours and alphas of a
// block differently, by a step or two of eight bits.
constexpr int BlockRounding = 2;

// What one LoadDds call gave. The start values -1 and 99 are none that a load in these tests
// yields, so a field the call did not write can be told apart. The handle deletes the texture with
// the struct.
struct Loaded {
    GlTextureHandle texture;
    qvsdk::_vec2<int> imageSize{-1, -1};
    qvsdk::_vec2<int> textureSize{-1, -1};
    unsigned depth = 99;
};

// Takes ownership of the returned texture name. A failed load leaves the handle empty, which the
// tests check as false.
Loaded LoadDds(TextureManager& manager, const std::string& path, texture_quality quality = texture_uncompressed)
{
    Loaded loaded;
    loaded.texture.reset(manager.LoadDds(qvsdk::file_path(path), quality, loaded.imageSize, loaded.textureSize,
                                         loaded.depth));
    return loaded;
}

TEST_F(DdsTextureTest, EveryLevelEqualsTheEncodersOwnDecoding)
{
    // A 64 by 32 image has seven levels down to 1 by 1. Each name is the stem of the .dds file and
    // of the decoded levels beside it, such as dxt1_mips_0.rgba.
    const struct {
        const char* name;
        GLenum format;
        int levels;
    } files[] = {
        {"dxt1_mips", GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 7}, {"dxt1_flat", GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 1},
        {"dxt3_mips", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 7}, {"dxt3_flat", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 1},
        {"dxt5_mips", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 7}, {"dxt5_flat", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 1},
    };
    TextureManager manager;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const Loaded loaded = LoadDds(manager, Made(std::string(f.name) + ".dds"));
        ASSERT_TRUE(loaded.texture);
        EXPECT_EQ(SizeOf(loaded.imageSize), size(64, 32));
        EXPECT_EQ(SizeOf(loaded.textureSize), size(64, 32));
        EXPECT_EQ(loaded.depth, 0u);  // ImageMagick writes no depth
        const GLuint texture = loaded.texture.get();
        EXPECT_EQ(LevelParameter(texture, 0, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(f.format));
        EXPECT_EQ(LevelParameter(texture, 0, GL_TEXTURE_COMPRESSED), GL_TRUE);
        // 1000 is OpenGL's default, so a file with one level leaves the parameter alone, while
        // seven levels set it to 6.
        EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_MAX_LEVEL), f.levels > 1 ? f.levels - 1 : 1000);
        // A mipmap filter on a texture that lacks its smaller levels would make it incomplete, so
        // a flat file has to get plain GL_LINEAR.
        EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_MIN_FILTER),
                  f.levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        for (int level = 0; level < f.levels; ++level) {
            SCOPED_TRACE(level);
            const Level read = ReadLevel(texture, level);
            // The shift alone would give 0 for the short side at the last level, 32 >> 6, hence
            // the lower bound of 1.
            EXPECT_EQ(read.width, std::max(64 >> level, 1));
            EXPECT_EQ(read.height, std::max(32 >> level, 1));
            const bytes expected = Read(Made(std::string(f.name) + "_" + std::to_string(level) + ".rgba"));
            EXPECT_LE(LargestDifference(read.rgba, expected), BlockRounding);
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DdsTextureTest, LevelsOverTheSizeLimitAreSkipped)
{
    TextureManager manager;
    {
        // Quality 2 keeps to 512 by 512: the 1024 level goes, ten stay.
        const Loaded loaded = LoadDds(manager, Made("large.dds"), texture_small);
        ASSERT_TRUE(loaded.texture);
        EXPECT_EQ(SizeOf(loaded.imageSize), size(1024, 1024));
        EXPECT_EQ(SizeOf(loaded.textureSize), size(512, 512));
        EXPECT_EQ(LevelParameter(loaded.texture.get(), 0, GL_TEXTURE_WIDTH), 512);
        // A side of 1024 has eleven levels; without the first, ten remain, numbered 0 to 9.
        EXPECT_EQ(TextureParameter(loaded.texture.get(), GL_TEXTURE_MAX_LEVEL), 9);
    }
    // The 64 by 32 level is too wide for this limit, so 32 by 16 becomes level 0 and six levels
    // remain. The image size still reports the file's own 64 by 32.
    manager.SetSizeLimit({32, 32});
    const Loaded small = LoadDds(manager, Made("dxt5_mips.dds"));
    ASSERT_TRUE(small.texture);
    EXPECT_EQ(SizeOf(small.imageSize), size(64, 32));
    EXPECT_EQ(SizeOf(small.textureSize), size(32, 16));
    EXPECT_EQ(TextureParameter(small.texture.get(), GL_TEXTURE_MAX_LEVEL), 5);
    for (int level = 0; level < 6; ++level) {
        SCOPED_TRACE(level);
        const Level read = ReadLevel(small.texture.get(), level);
        EXPECT_EQ(read.width, std::max(32 >> level, 1));
        // The texture's level n is the file's level n + 1, since the first was skipped.
        EXPECT_LE(LargestDifference(read.rgba, Read(Made("dxt5_mips_" + std::to_string(level + 1) + ".rgba"))),
                  BlockRounding);
    }
    // A limit below every level leaves nothing to upload.
    manager.SetSizeLimit({0, 0});
    EXPECT_FALSE(LoadDds(manager, Made("dxt5_mips.dds")).texture);
}

// Every damaged copy is tried three ways: by the reader from memory, by LoadDds and by
// LoadTextureFromFile from a scratch file that each case overwrites. None may give a texture or
// raise an OpenGL error.
TEST_F(DdsTextureTest, DamagedFilesGiveNoTexture)
{
    const bytes good = Read(Made("dxt5_mips.dds"));
    // The cases below count on this size: a 128-byte header, then 16-byte blocks, 2048 + 512 + 128
    // + 32 + 16 + 16 + 16 = 2768 bytes in seven levels.
    ASSERT_EQ(good.size(), 2896u);
    const auto cut = [&](std::size_t length) { return bytes(good.begin(), good.begin() + length); };
    // Writes the value as four bytes, lowest first, at an offset from the start of the file.
    const auto with = [&](std::size_t offset, std::uint32_t value) {
        bytes changed = good;
        for (int i = 0; i < 4; ++i)
            changed[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        return changed;
    };
    // Each case breaks one thing. The cuts stop inside the magic, the header or a level; 128 +
    // 2047 is one byte short of the first level. The flag cases write the field without the one
    // bit they are about: 0x1 | 0x20000 lacks the pixel-format bit 0x1000. A mip count of 8 is one
    // more than 64 by 32 allows.
    const struct {
        const char* what;
        bytes file;
    } cases[] = {
        {"empty", {}},
        {"magic only", cut(4)},
        {"header cut short", cut(127)},
        {"header without levels", cut(128)},
        {"last level cut short", cut(good.size() - 1)},
        {"first level cut short", cut(128 + 2047)},
        {"other magic", with(0, 0x20534444u ^ 0x20)},
        {"header size 0", with(4, 0)},
        {"header size 128", with(4, 128)},
        {"no pixel-format flag", with(8, 0x1 | 0x20000)},
        {"no caps flag", with(8, 0x1000 | 0x20000)},
        {"no four-character code flag", with(80, 0x40)},
        {"extended header code", with(84, 0x30315844u)},  // "DX10"
        {"uncompressed code", with(84, 0)},
        {"width 0", with(16, 0)},
        {"height 0", with(12, 0)},
        {"width past every level", with(16, 0x40000000u)},
        {"height past the data", with(12, 4096)},
        {"mip count past the chain", with(28, 8)},
        {"mip count huge", with(28, 0xFFFFFFFFu)},
        {"volume deeper than the data", [&] {
             // Three slices need three times the bytes, but the file holds one. Byte 114 is the
             // third of the little-endian field at 112, so 0x20 there sets 0x200000.
             bytes volume = with(24, 3);
             volume[114] |= 0x20;  // second caps 0x200000
             return volume;
         }()},
        {"volume depth huge", [&] {
             // A depth this large must be refused before a size derived from it can wrap round to
             // something that fits.
             bytes volume = with(24, 0xFFFFFFFFu);
             volume[114] |= 0x20;
             return volume;
         }()},
    };
    TextureManager manager;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DdsFile layout;
        EXPECT_NE(ReadDdsFile(c.file.data(), c.file.size(), layout), nullptr);
        const std::string path = Scratch("damaged.dds");
        Write(path, c.file);
        const Loaded loaded = LoadDds(manager, path);
        EXPECT_FALSE(loaded.texture);
        EXPECT_EQ(SizeOf(loaded.imageSize), size(-1, -1));  // untouched
        EXPECT_EQ(manager.LoadTextureFromFile(qvsdk::file_path(path), texture_compressed, texture_color), nullptr);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DdsTextureTest, MipSidesHalveRoundingDown)
{
    const bytes file = SolidChain(36, 6);
    const std::string path = Scratch("chain.dds");
    Write(path, file);
    TextureManager manager;
    const Loaded loaded = LoadDds(manager, path);
    ASSERT_TRUE(loaded.texture);
    const int sides[] = {36, 18, 9, 4, 2, 1};
    // Each level has a colour of its own, so an upload that mixed up levels would show. Level 2
    // has red 10 of 31, which gives 82, and green 45 of 63, which gives 182.
    for (int level = 0; level < 6; ++level) {
        SCOPED_TRACE(level);
        const Level read = ReadLevel(loaded.texture.get(), level);
        EXPECT_EQ(read.width, sides[level]);
        // Red 5 bits of level * 5, green 6 bits of 63 - level * 9, blue full.
        const int red = (level * 5) * 255 / 31;
        const int green = (63 - level * 9) * 255 / 63;
        EXPECT_NEAR(read.rgba[0], red, 1);
        EXPECT_NEAR(read.rgba[1], green, 1);
        EXPECT_EQ(read.rgba[2], 255);
        // The last pixel's green, at size - 4 + 1, equals the first pixel's, so the level is one
        // colour from end to end.
        EXPECT_EQ(read.rgba[read.rgba.size() - 3], read.rgba[1]);
    }
}

// Levels over the device's largest texture are skipped like those over the
// limit: a long strip with a full chain keeps the levels that fit.
TEST_F(DdsTextureTest, LevelsOverTheDevicesLargestTextureAreSkipped)
{
    TextureManager manager;
    // Where the device takes 32768, no level is over its limit and there is nothing to test.
    if (manager.GetMaxTextureSize() >= 32768)
        GTEST_SKIP() << "the device takes the strip whole";
    const std::string path = Scratch("strip.dds");
    // Halving 32768 down to 1 takes 16 levels, while the height stays at 1 from the third level
    // on.
    Write(path, SolidChain(32768, 4, 16));
    const Loaded small = LoadDds(manager, path, texture_small);
    ASSERT_TRUE(small.texture);
    EXPECT_EQ(SizeOf(small.imageSize), size(32768, 4));
    // 512 is the strip's level 6, where the height 4 has long come down to 1. Levels 6 to 15
    // remain, ten in all, so the highest is 9.
    EXPECT_EQ(SizeOf(small.textureSize), size(512, 1));
    EXPECT_EQ(LevelParameter(small.texture.get(), 0, GL_TEXTURE_WIDTH), 512);
    EXPECT_EQ(TextureParameter(small.texture.get(), GL_TEXTURE_MAX_LEVEL), 9);
    // Without a limit the largest level the device takes comes first.
    const Loaded whole = LoadDds(manager, path);
    ASSERT_TRUE(whole.texture);
    // The strip's widths are powers of two. On a device that takes 16384, level 0 is skipped and
    // level 1 comes first.
    EXPECT_EQ(LevelParameter(whole.texture.get(), 0, GL_TEXTURE_WIDTH), manager.GetMaxTextureSize());
}

}  // namespace
