// Misuse of the texture cache. A program of its own: its death tests start
// children of a process whose graphics driver runs threads, which unsettles
// LeakSanitizer's check at exit when many contexts came before.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "src/renderer/texture_manager.h"
#include "tests/renderer/gpu_fixture.h"
#include "tests/renderer/texture_file_support.h"

namespace {

using namespace texture_files;
using TextureCacheTest = GpuTest;

// A texture given back once too often, and an entry still cached when the
// manager goes, are named on the standard error stream; builds with
// assertions then stop, the others go on without touching freed memory.
TEST_F(TextureCacheTest, MisuseOfTheCacheIsReported)
{
    const std::string path = Scratch("misused.png");
    WritePng(path, 2, 2, bytes(16, 200));
    auto manager = std::make_unique<TextureManager>();
    texture_ref* released = manager->LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_color);
    texture_ref* kept = manager->LoadTextureFromFile(qvsdk::file_path(path), texture_uncompressed, texture_array);
    ASSERT_TRUE(released && kept);
    manager->UnloadTexture(released);
    const GLuint keptTexture = kept->texture;
#if defined(QV_NO_ASSERTS)
    testing::internal::CaptureStderr();
    manager->UnloadTexture(released);
    EXPECT_EQ(kept->references, 1);
    manager.reset();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("texture released more often than it was loaded\n"), std::string::npos) << log;
    const std::string arrayKey =
        TextureManager::CacheKey(qvsdk::file_path(path), texture_uncompressed, texture_array);
    EXPECT_NE(log.find("texture cache entry left at the end: " + arrayKey + " (1 references)\n"), std::string::npos)
        << log;
    EXPECT_FALSE(glIsTexture(keptTexture));
#else
    // The children start afresh rather than as forks of a process whose
    // graphics driver runs threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(manager->UnloadTexture(released),
                 "texture released more often than it was loaded\n.*assertion failed: it != textures.end\\(\\)");
    EXPECT_DEATH(manager.reset(), "texture cache entry left at the end: .*_0_1 \\(1 references\\)\n"
                                  ".*assertion failed: textures.empty\\(\\)");
    // Only the children stopped: here the entry is still cached.
    EXPECT_TRUE(glIsTexture(keptTexture));
    manager->UnloadTexture(kept);
    EXPECT_FALSE(glIsTexture(keptTexture));
#endif
}

}  // namespace
