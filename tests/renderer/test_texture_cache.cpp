// Textures from image files: the cache, the DDS file beside an image, the
// decoded pixels, shrinking, reloading, and misuse of the cache.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qvsdk/ui/native_channel_order.h"
#include "src/renderer/gl_handles.h"
#include "src/renderer/texture_file_pixels.h"
#include "src/renderer/texture_manager.h"
#include "tests/renderer/gpu_fixture.h"
#include "tests/renderer/texture_file_support.h"

namespace {

using namespace texture_files;
using TextureCacheTest = GpuTest;

bytes Solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
{
    bytes rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {r, g, b, a});
    return rgba;
}

// Columns and rows that differ, so that a shrink that mixes the wrong texels shows.
bytes Ramps(int width, int height)
{
    bytes rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                                     static_cast<std::uint8_t>(x + y), 255});
    }
    return rgba;
}

bool IsTexture(GLuint name)
{
    return glIsTexture(name) == GL_TRUE;
}

// The entry holds the whole 64 by 32 DXT1 picture of the made DDS files.
void ExpectWholeDxt1(const texture_ref& ref)
{
    EXPECT_EQ(SizeOf(ref.textureSize), size(64, 32));
    EXPECT_EQ(LevelParameter(ref.texture, 0, GL_TEXTURE_WIDTH), 64);
    EXPECT_EQ(LevelParameter(ref.texture, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
}

TEST_F(TextureCacheTest, OneEntryPerPathQualityAndTypeLivesUntilItsLastUnload)
{
    const std::string path = Scratch("cached.png");
    WritePng(path, 8, 4, Solid(8, 4, 10, 20, 30));
    TextureManager manager;
    const qvsdk::file_path file(path);

    texture_ref* first = manager.LoadTextureFromFile(file, texture_uncompressed, texture_color);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->references, 1);
    EXPECT_EQ(SizeOf(first->imageSize), size(8, 4));
    EXPECT_EQ(first->depth, 1u);
    texture_ref* second = manager.LoadTextureFromFile(file, texture_uncompressed, texture_color);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->references, 2);
    // Quality 2 takes the entry cached at quality 0; another type is another entry.
    EXPECT_EQ(manager.LoadTextureFromFile(file, texture_small, texture_color), first);
    texture_ref* array = manager.LoadTextureFromFile(file, texture_uncompressed, texture_array);
    ASSERT_NE(array, nullptr);
    EXPECT_NE(array, first);
    EXPECT_EQ(manager.GetTextureCount(), 2u);

    const GLuint texture = first->texture;
    manager.UnloadTexture(first);
    manager.UnloadTexture(first);
    EXPECT_TRUE(IsTexture(texture));
    manager.UnloadTexture(first);  // the last reference
    EXPECT_FALSE(IsTexture(texture));
    EXPECT_EQ(manager.GetTextureCount(), 1u);
    manager.UnloadTexture(array);
    EXPECT_EQ(manager.GetTextureCount(), 0u);
    manager.UnloadTexture(nullptr);
    EXPECT_EQ(manager.LoadTextureFromFile(qvsdk::file_path(), texture_uncompressed, texture_color), nullptr);
    EXPECT_EQ(manager.LoadTextureFromFile(qvsdk::file_path(Scratch("missing.png")), texture_compressed,
                                          texture_color),
              nullptr);
    EXPECT_EQ(TextureManager::CacheKey(qvsdk::file_path("a.png"), texture_small, texture_color), "a.png_2_0");
}

TEST_F(TextureCacheTest, ADdsFileBesideTheImageIsPreferredAboveQualityZero)
{
    const std::string png = Scratch("beside.png");
    WritePng(png, 8, 8, Solid(8, 8, 255, 0, 0));
    Write(Scratch("beside.dds"), Read(Made("dxt1_mips.dds")));
    TextureManager manager;
    const struct {
        texture_quality quality;
        int width;
        GLint format;
    } cases[] = {
        {texture_uncompressed, 8, GL_RGBA8},
        {texture_compressed, 64, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT},
        {texture_small, 64, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        qvsdk::_vec2<int> imageSize, textureSize;
        unsigned depth = 0;
        GlTextureHandle texture(
            manager.LoadTexture(qvsdk::file_path(png), c.quality, texture_color, imageSize, textureSize, depth));
        ASSERT_TRUE(texture);
        EXPECT_EQ(imageSize.x, c.width);
        EXPECT_EQ(textureSize.x, c.width);
        EXPECT_EQ(depth, c.width == 8 ? 1u : 0u);
        EXPECT_EQ(LevelParameter(texture.get(), 0, GL_TEXTURE_INTERNAL_FORMAT), c.format);
    }
}

TEST_F(TextureCacheTest, DecodedPixelsKeepTheirColoursAndStraightAlpha)
{
    // Red, green, blue, and a half-transparent grey that the bitmap holds
    // premultiplied as 64 and the texture gets back as 127.
    const bytes pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 127, 127, 127, 128};
    const std::string path = Scratch("colours.png");
    WritePng(path, 4, 1, pixels);
    TextureManager manager;
    texture_ref* ref = manager.LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_color);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ReadLevel(ref->texture, 0).rgba, pixels);
    EXPECT_EQ(LevelParameter(ref->texture, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    manager.UnloadTexture(ref);

    // A mask: white, its alpha the first byte of each pixel (blue).
    ref = manager.LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_alpha_from_first);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ReadLevel(ref->texture, 0).rgba,
              (bytes{255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 127}));
    manager.UnloadTexture(ref);
}

TEST_F(TextureCacheTest, QualityOneCompressesTheImageToDxt5WithMipLevels)
{
    const std::string path = Scratch("compressed.png");
    // A grey ramp: within each 4 by 4 block its colours lie on one line, as
    // the two end colours of a block can follow.
    bytes pixels;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const auto grey = static_cast<std::uint8_t>((x + y) * 8);
            pixels.insert(pixels.end(), {grey, grey, grey, 255});
        }
    }
    WritePng(path, 16, 16, pixels);
    TextureManager manager;
    texture_ref* ref = manager.LoadTextureFromFile(qvsdk::file_path(path), texture_compressed, texture_color);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(LevelParameter(ref->texture, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    EXPECT_EQ(LevelParameter(ref->texture, 4, GL_TEXTURE_WIDTH), 1);
    // Four colours per block from a pair of 5-6-5 colours.
    EXPECT_LE(LargestDifference(ReadLevel(ref->texture, 0).rgba, pixels), 8);
    manager.UnloadTexture(ref);
}

TEST_F(TextureCacheTest, ImagesOverTheLimitAreHalvedWithABoxFilter)
{
    const struct {
        int width, height;
        texture_quality quality;
        qvsdk::_vec2<int> limit;
        size shrunk;
    } cases[] = {
        {1024, 1024, texture_small, {4096, 4096}, {512, 512}},
        {1024, 300, texture_small, {4096, 4096}, {512, 300}},
        {300, 1030, texture_small, {4096, 4096}, {300, 257}},  // 515 is still over
        {64, 64, texture_uncompressed, {20, 64}, {16, 64}},
        {8, 8, texture_uncompressed, {8, 8}, {8, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const bytes pixels = Ramps(c.width, c.height);
        const std::string path = Scratch("large.png");
        WritePng(path, c.width, c.height, pixels);
        TextureManager manager;
        manager.SetSizeLimit(c.limit);
        texture_ref* ref = manager.LoadTextureFromFile(qvsdk::file_path(path), c.quality, texture_color);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(SizeOf(ref->imageSize), size(c.width, c.height));
        EXPECT_EQ(SizeOf(ref->textureSize), c.shrunk);
        const Level read = ReadLevel(ref->texture, 0);
        EXPECT_EQ(size(read.width, read.height), c.shrunk);
        // The texel at (1, 1) of the shrunk image, from the source's box.
        const int fx = c.width / c.shrunk.first;
        const int fy = c.height / c.shrunk.second;
        const auto source = [&](int x, int y, int channel) {
            return pixels[(static_cast<std::size_t>(y) * c.width + x) * 4 + channel];
        };
        for (int channel = 0; channel < 3; ++channel) {
            int sum = 0;
            for (int y = fy; y < 2 * fy; ++y)
                for (int x = fx; x < 2 * fx; ++x)
                    sum += source(x, y, channel);
            EXPECT_NEAR(read.rgba[(static_cast<std::size_t>(read.width) + 1) * 4 + channel], sum / (fx * fy), 1)
                << "channel " << channel;
        }
        manager.UnloadTexture(ref);
    }
}

TEST_F(TextureCacheTest, AFileRewrittenIsLoadedAgainOnItsNextRequest)
{
    const std::string path = Scratch("rewritten.png");
    WritePng(path, 4, 4, Solid(4, 4, 255, 0, 0));
    TextureManager manager;
    texture_ref* ref = manager.LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_color);
    ASSERT_NE(ref, nullptr);
    texture_ref* alias = manager.LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_array);
    ASSERT_NE(alias, nullptr);

    // New content under the old modification time is not noticed.
    const auto file = std::filesystem::u8path(path);
    const auto loadedAt = std::filesystem::last_write_time(file);
    WritePng(path, 2, 2, Solid(2, 2, 0, 0, 255));
    std::filesystem::last_write_time(file, loadedAt);
    EXPECT_EQ(manager.LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_color), ref);
    EXPECT_EQ(SizeOf(ref->imageSize), size(4, 4));

    Touch(path, 10);
    EXPECT_EQ(manager.LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_color), ref);
    EXPECT_EQ(SizeOf(ref->imageSize), size(2, 2));
    EXPECT_EQ(ReadLevel(ref->texture, 0).rgba, Solid(2, 2, 0, 0, 255));
    // Every entry of the path was loaded again.
    EXPECT_EQ(SizeOf(alias->imageSize), size(2, 2));
    for (int i = 0; i < 3; ++i)
        manager.UnloadTexture(ref);
    manager.UnloadTexture(alias);
}

TEST_F(TextureCacheTest, ANewSizeLimitReloadsTheEntriesItAffects)
{
    const std::string png = Scratch("limited.png");
    const bytes pixels = Ramps(64, 64);
    WritePng(png, 64, 64, pixels);
    const std::string dds = Scratch("limited.dds");
    Write(dds, Read(Made("dxt5_mips.dds")));
    TextureManager manager;
    texture_ref* image = manager.LoadTextureFromFile(qvsdk::file_path(png), texture_uncompressed, texture_color);
    texture_ref* blocks = manager.LoadTextureFromFile(qvsdk::file_path(dds), texture_uncompressed, texture_color);
    texture_ref* small = manager.LoadTextureFromFile(qvsdk::file_path(png), texture_small, texture_array);
    ASSERT_TRUE(image && blocks && small);
    const GLuint smallTexture = small->texture;

    manager.SetSizeLimit({32, 32});
    EXPECT_EQ(SizeOf(image->textureSize), size(32, 32));
    EXPECT_EQ(LevelParameter(image->texture, 0, GL_TEXTURE_WIDTH), 32);
    EXPECT_EQ(SizeOf(blocks->textureSize), size(32, 16));
    EXPECT_EQ(LevelParameter(blocks->texture, 0, GL_TEXTURE_WIDTH), 32);
    EXPECT_EQ(small->texture, smallTexture);  // quality 2 keeps its own limit

    const GLuint shrunk = image->texture;
    manager.SetSizeLimit({32, 32});
    EXPECT_EQ(image->texture, shrunk);  // the same limit again reloads nothing

    // Room again: the shrunk textures come back whole.
    manager.SetSizeLimit({1024, 1024});
    EXPECT_EQ(ReadLevel(image->texture, 0).rgba, pixels);
    EXPECT_EQ(SizeOf(blocks->textureSize), size(64, 32));
    EXPECT_EQ(LevelParameter(blocks->texture, 0, GL_TEXTURE_WIDTH), 64);
    EXPECT_EQ(small->texture, smallTexture);
    for (texture_ref* ref : {image, blocks, small})
        manager.UnloadTexture(ref);
}

TEST_F(TextureCacheTest, AnImageOverTheDevicesLargestTextureGivesNone)
{
    TextureManager manager;
    const int wide = manager.GetMaxTextureSize() + 1;
    const std::string path = Scratch("too_wide.png");
    WritePng(path, wide, 1, Solid(wide, 1, 0, 128, 255));
    texture_ref* none = nullptr;
    EXPECT_NO_THROW(none = manager.LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_color));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(manager.GetTextureCount(), 0u);
    // Within the small quality's limit it is halved down to fit.
    texture_ref* small = manager.LoadTextureFromFile(qvsdk::file_path(path), texture_small, texture_color);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(SizeOf(small->textureSize), size(wide / 32, 1));
    manager.UnloadTexture(small);
}

// A file that changes into one that does not load leaves its entry the
// texture it had, under a name that stays valid; the entry loads again once
// the file does.
TEST_F(TextureCacheTest, AFailedReloadKeepsTheTextureItHad)
{
    TextureManager manager;
    const int wide = manager.GetMaxTextureSize() + 1;
    const std::string path = Scratch("breaking.png");
    const struct {
        const char* what;
        std::function<void()> breakFile;
    } cases[] = {
        {"over the device's largest texture", [&] { WritePng(path, wide, 1, Solid(wide, 1, 0, 0, 255)); }},
        {"no longer an image", [&] { Write(path, {1, 2, 3}); }},
        {"removed", [&] { std::filesystem::remove(std::filesystem::u8path(path)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WritePng(path, 4, 4, Solid(4, 4, 255, 0, 0));
        texture_ref* ref = manager.LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_color);
        ASSERT_NE(ref, nullptr);
        const GLuint texture = ref->texture;
        c.breakFile();
        if (std::filesystem::exists(std::filesystem::u8path(path)))
            Touch(path, 10);
        for (int request = 0; request < 2; ++request) {
            texture_ref* again = nullptr;
            EXPECT_NO_THROW(again = manager.LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed,
                                                                texture_color));
            EXPECT_EQ(again, ref);
        }
        EXPECT_EQ(ref->texture, texture);
        EXPECT_TRUE(IsTexture(texture));
        EXPECT_EQ(SizeOf(ref->imageSize), size(4, 4));
        EXPECT_EQ(ReadLevel(texture, 0).rgba, Solid(4, 4, 255, 0, 0));

        WritePng(path, 2, 2, Solid(2, 2, 0, 255, 0));
        Touch(path, 20);
        EXPECT_EQ(manager.LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_color), ref);
        EXPECT_FALSE(IsTexture(texture));
        EXPECT_EQ(SizeOf(ref->imageSize), size(2, 2));
        EXPECT_EQ(ReadLevel(ref->texture, 0).rgba, Solid(2, 2, 0, 255, 0));
        for (int i = 0; i < 4; ++i)
            manager.UnloadTexture(ref);
        EXPECT_EQ(manager.GetTextureCount(), 0u);
    }
}

// A limit under every level of a DDS file leaves its texture as it was, and it
// is whole when the limit is raised again.
TEST_F(TextureCacheTest, ADdsFileUnderAPassingLimitKeepsItsTexture)
{
    const std::string path = Scratch("passing_limit.dds");
    Write(path, Read(Made("dxt1_flat.dds")));
    TextureManager manager;
    texture_ref* ref = manager.LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_color);
    ASSERT_NE(ref, nullptr);
    manager.SetSizeLimit({16, 16});
    EXPECT_TRUE(IsTexture(ref->texture));
    manager.SetSizeLimit({1024, 1024});
    ASSERT_TRUE(IsTexture(ref->texture));
    ExpectWholeDxt1(*ref);
    manager.UnloadTexture(ref);
}

// The DDS file beside an image: an upper-case name is found too, and an entry
// cached at quality 1 serves a request at quality 2.
TEST_F(TextureCacheTest, AnUpperCaseDdsNameAndTheQualityOneEntryServe)
{
    const std::string png = Scratch("upper.png");
    WritePng(png, 8, 8, Solid(8, 8, 255, 0, 0));
    Write(Scratch("upper.DDS"), Read(Made("dxt1_mips.dds")));
    TextureManager manager;
    const qvsdk::file_path file(png);
    texture_ref* ref = manager.LoadTextureFromFile(file, texture_compressed, texture_color);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(SizeOf(ref->imageSize), size(64, 32));
    EXPECT_EQ(LevelParameter(ref->texture, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
    EXPECT_EQ(manager.LoadTextureFromFile(file, texture_small, texture_color), ref);
    EXPECT_EQ(ref->references, 2);
    EXPECT_EQ(manager.GetTextureCount(), 1u);
    manager.UnloadTexture(ref);
    manager.UnloadTexture(ref);
}

// Loads the file; whether the load waited on the pipe. Should it wait, a
// writer opening the pipe (after a time no load takes) lets it go on.
bool LoadWaitsOnPipe(TextureManager& manager, const std::string& path, texture_quality quality,
                     const std::string& pipe, texture_ref*& ref)
{
    std::mutex mutex;
    std::condition_variable done;
    bool loaded = false;
    bool waited = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (done.wait_for(lock, std::chrono::seconds(10), [&] { return loaded; }))
            return;
        waited = true;
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    });
    ref = manager.LoadTextureFromFile(qvsdk::file_path(path), quality, texture_color);
    {
        std::lock_guard<std::mutex> lock(mutex);
        loaded = true;
    }
    done.notify_one();
    watchdog.join();
    return waited;
}

// A pipe under the DDS name beside an image is not opened as a file: the
// image loads and nothing waits.
TEST_F(TextureCacheTest, APipeBesideTheImageIsPassedOver)
{
    const std::string png = Scratch("piped.png");
    WritePng(png, 4, 4, Solid(4, 4, 0, 0, 255));
    const std::string pipe = Scratch("piped.dds");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TextureManager manager;
    texture_ref* ref = nullptr;
    EXPECT_FALSE(LoadWaitsOnPipe(manager, png, texture_compressed, pipe, ref));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(SizeOf(ref->imageSize), size(4, 4));
    manager.UnloadTexture(ref);
    std::filesystem::remove(std::filesystem::u8path(pipe));
}

// A pipe asked for as the texture file itself is no file: none loads, and
// nothing waits for a writer, whatever its name and the quality.
TEST_F(TextureCacheTest, APipeAsTheFileLoadsNothingAndNeverWaits)
{
    const struct {
        const char* name;
        texture_quality quality;
    } cases[] = {
        {"pipe.png", texture_uncompressed},
        {"pipe.png", texture_compressed},
        {"pipe.jpg", texture_small},
        {"pipe.dds", texture_uncompressed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at quality " << c.quality);
        const std::string pipe = Scratch(c.name);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        TextureManager manager;
        texture_ref* ref = nullptr;
        EXPECT_FALSE(LoadWaitsOnPipe(manager, pipe, c.quality, pipe, ref));
        EXPECT_EQ(ref, nullptr);
        EXPECT_EQ(manager.GetTextureCount(), 0u);
        std::filesystem::remove(std::filesystem::u8path(pipe));
    }
}

// A DDS file beside an image whose levels are all over a lowered limit gives
// way to the image; raised again, the limit brings the DDS file back, as it
// does for a DDS file asked for by its own name.
TEST_F(TextureCacheTest, ADdsFileBesideTheImageComesBackWhenTheLimitRises)
{
    const struct {
        const char* dds;
        size underLimit;  // the entry's image size under the lowered limit
    } cases[] = {
        {"dxt1_flat.dds", {8, 8}},    // one level: the image stands in
        {"dxt1_mips.dds", {64, 32}},  // a smaller level of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dds);
        const std::string png = Scratch("returning.png");
        WritePng(png, 8, 8, Solid(8, 8, 255, 0, 0));
        Write(Scratch("returning.dds"), Read(Made(c.dds)));
        TextureManager manager;
        texture_ref* ref = manager.LoadTextureFromFile(qvsdk::file_path(png), texture_compressed, texture_color);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(SizeOf(ref->imageSize), size(64, 32));

        manager.SetSizeLimit({16, 16});
        EXPECT_EQ(SizeOf(ref->imageSize), c.underLimit);
        EXPECT_LE(LevelParameter(ref->texture, 0, GL_TEXTURE_WIDTH), 16);

        manager.SetSizeLimit({1024, 1024});
        EXPECT_EQ(SizeOf(ref->imageSize), size(64, 32));
        ExpectWholeDxt1(*ref);
        manager.UnloadTexture(ref);
    }
}

// A reload takes the file's modification time with it: the next request of an
// unchanged file decodes nothing (new content under that same time stays
// unseen), until the time moves again.
TEST_F(TextureCacheTest, AReloadedFileIsNotReadAgainUntilItChangesOnceMore)
{
    const std::string path = Scratch("reloaded.png");
    const auto file = std::filesystem::u8path(path);
    WritePng(path, 4, 4, Solid(4, 4, 255, 0, 0));
    TextureManager manager;
    texture_ref* ref = manager.LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_color);
    ASSERT_NE(ref, nullptr);

    WritePng(path, 2, 2, Solid(2, 2, 0, 255, 0));
    Touch(path, 10);
    EXPECT_EQ(manager.LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_color), ref);
    EXPECT_EQ(ReadLevel(ref->texture, 0).rgba, Solid(2, 2, 0, 255, 0));

    const auto reloadedAt = std::filesystem::last_write_time(file);
    WritePng(path, 3, 1, Solid(3, 1, 0, 0, 255));
    std::filesystem::last_write_time(file, reloadedAt);
    EXPECT_EQ(manager.LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_color), ref);
    EXPECT_EQ(SizeOf(ref->imageSize), size(2, 2));
    EXPECT_EQ(ReadLevel(ref->texture, 0).rgba, Solid(2, 2, 0, 255, 0));

    Touch(path, 10);
    EXPECT_EQ(manager.LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_color), ref);
    EXPECT_EQ(ReadLevel(ref->texture, 0).rgba, Solid(3, 1, 0, 0, 255));
    for (int i = 0; i < 4; ++i)
        manager.UnloadTexture(ref);
}

// A DDS file is known by its extension in any case, also at quality 0, where
// no DDS file beside an image is looked for.
TEST_F(TextureCacheTest, ADdsExtensionInAnyCaseIsReadAsDds)
{
    for (const char* name : {"named.dds", "named.DDS", "named.Dds"}) {
        SCOPED_TRACE(name);
        const std::string path = Scratch(name);
        Write(path, Read(Made("dxt1_mips.dds")));
        TextureManager manager;
        texture_ref* ref = manager.LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_color);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(SizeOf(ref->imageSize), size(64, 32));
        ExpectWholeDxt1(*ref);
        manager.UnloadTexture(ref);
        std::filesystem::remove(std::filesystem::u8path(path));
    }
}

// Image pixels by the bitmap's depth: 8-bit grey is opaque, 24-bit colour
// changes byte order, 32-bit colour is made straight again.
TEST(TexturePixels, PackedByTheBitmapsDepth)
{
    const int blue = qvsdk::ui::native_bitmap_bgra ? 0 : 2;
    struct pixel_case {
        const char* what;
        std::uint32_t bitsPerPixel;
        bytes pixels;  // two pixels of a row padded to 8 bytes, then a second row
        bytes packed;  // blue, green, red, alpha
    };
    bytes colour = {0, 0, 0, 0, 0, 0, 0, 0};
    colour[static_cast<std::size_t>(blue)] = 10;
    colour[1] = 20;
    colour[static_cast<std::size_t>(2 - blue)] = 30;
    const pixel_case cases[] = {
        {"8-bit grey", 8, {0x40, 0xC0, 0, 0, 0, 0, 0, 0, 7, 255}, {0x40, 0x40, 0x40, 255, 0xC0, 0xC0, 0xC0, 255,
                                                                   7, 7, 7, 255, 255, 255, 255, 255}},
        {"24-bit colour", 24, {colour[0], colour[1], colour[2], 1, 2, 3, 0, 0, 4, 5, 6, 7, 8, 9},
         {10, 20, 30, 255, static_cast<std::uint8_t>(blue == 0 ? 1 : 3), 2, static_cast<std::uint8_t>(blue == 0 ? 3 : 1),
          255, static_cast<std::uint8_t>(blue == 0 ? 4 : 6), 5, static_cast<std::uint8_t>(blue == 0 ? 6 : 4), 255,
          static_cast<std::uint8_t>(blue == 0 ? 7 : 9), 8, static_cast<std::uint8_t>(blue == 0 ? 9 : 7), 255}},
        {"32-bit premultiplied", 32, {64, 64, 64, 128, 0, 0, 0, 0, 255, 255, 255, 255, 1, 2, 3, 0},
         {127, 127, 127, 128, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0}},
    };
    for (const pixel_case& c : cases) {
        SCOPED_TRACE(c.what);
        bytes pixels = c.pixels;
        const qvsdk::ui::bitmap_data locked{static_cast<std::uint32_t>(pixels.size()), 8, c.bitsPerPixel,
                                            pixels.data(), {2, 2}};
        EXPECT_EQ(PackedBgra(locked), c.packed);
    }
}

}  // namespace
