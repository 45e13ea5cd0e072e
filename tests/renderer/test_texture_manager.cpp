/*
 * Checks texture creation against a live OpenGL context: pixels go up through a TextureManager,
 * then format, size and contents are read back from the driver and compared. The two helpers bind
 * the texture they query and leave the target unbound afterwards, so a test hands them only a
 * texture name. The mip count check is plain arithmetic and needs no fixture.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "src/renderer/gl_handles.h"
#include "src/renderer/texture_manager.h"
#include "tests/renderer/gpu_fixture.h"

namespace {

using TextureManagerTest = GpuTest;

GLint LevelParameter(GLenum target, GLuint texture, GLenum name)
{
    glBindTexture(target, texture);
    GLint value = 0;
    glGetTexLevelParameteriv(target, 0, name, &value);
    glBindTexture(target, 0);
    return value;
}

// Level 0 of a 2D texture as floats, `count` of them; 9 where nothing was read.
std::vector<float> LevelZeroFloats(GLuint texture, GLenum format, std::size_t count)
{
    // No test pixel is 9, so a read that fails leaves values that break the comparison. The count
    // is in floats, not texels: two RGBA texels need 8.
    std::vector<float> values(count, 9.0f);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_FLOAT, values.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return values;
}

TEST(TextureManager, CountsMipLevelsUntilEitherSideReachesOne)
{
    // The shorter side decides: 256 halves 8 times before it reaches 1, and 3 halves once because
    // integer division gives 1. A side already at 1 or 0 gives no levels.
    const struct {
        qvsdk::_vec2<int> size;
        int levels;
    } cases[] = {{{1024, 256}, 8}, {{1, 512}, 0}, {{512, 1}, 0}, {{2, 2}, 1}, {{3, 3}, 1}, {{0, 0}, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TextureManager::CalculateNumberMipmaps(c.size), c.levels)
            << c.size.x << "x" << c.size.y;
}

TEST_F(TextureManagerTest, FloatTexturesKeepTheirChannelOrder)
{
    TextureManager manager;
    // Two texels whose channels all differ: a swapped order shows at once.
    const std::vector<float> pixels = {0.25f, 0.5f, 0.75f, 1.0f, -1.0f, -0.5f, 2.0f, 0.0f};
    GlTextureHandle texture(manager.LoadFloatTexture(pixels.data(), {2, 1}, texture_color));
    ASSERT_TRUE(texture);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, texture.get(), GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA16F);

    EXPECT_EQ(LevelZeroFloats(texture.get(), GL_RGBA, 8), pixels);  // every value is exact in half precision
}

TEST_F(TextureManagerTest, SingleChannelFloatTextureReadsOneFloatPerTexel)
{
    TextureManager manager;
    const std::vector<float> pixels = {0.5f, 0.25f, 0.125f, 1.0f};
    GlTextureHandle texture(manager.LoadFloatTexture(pixels.data(), {2, 2}, texture_single_channel));
    ASSERT_TRUE(texture);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, texture.get(), GL_TEXTURE_INTERNAL_FORMAT), GL_R16F);
    EXPECT_EQ(LevelZeroFloats(texture.get(), GL_RED, 4), pixels);
}

TEST_F(TextureManagerTest, SizesAboveTheContextLimitAreRefused)
{
    TextureManager manager;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // The pixels are never read: the size is refused first.
    const float pixel[4] = {};
    // One texel past the driver's own limit on either side, and a negative width, must all end in
    // the same exception.
    for (qvsdk::_vec2<int> size : {qvsdk::_vec2<int>{maxSize + 1, 1}, {1, maxSize + 1}, {-1, 4}}) {
        try {
            manager.LoadFloatTexture(pixel, size, texture_color);
            ADD_FAILURE() << "accepted " << size.x << "x" << size.y;
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "texture size is over maximum supported size");
        }
    }
    // A refusal must not leave an unpack buffer bound, or later uploads would take their pixel
    // pointer as an offset into it.
    GLint unpackBuffer = 0;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    EXPECT_EQ(unpackBuffer, 0);
}

TEST_F(TextureManagerTest, ExplicitLevelsAreUploadedAndCapTheChain)
{
    TextureManager manager;
    // Levels 0 to 2 of a 4x4 RGBA8 image: 16 + 4 + 1 texels.
    GlBufferHandle buffer(manager.CreatePixelBuffer({4, 4}, 1, true));
    std::vector<unsigned char> bytes(21 * 4, 200);
    // This writes through the binding point, so it relies on CreatePixelBuffer leaving its buffer
    // bound there.
    glBufferSubData(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes.size()), bytes.data());
    GlTextureHandle texture(manager.CreateTexture({4, 4}, 2, false, false, false, false));
    GLint maxLevel = 0;
    glBindTexture(GL_TEXTURE_2D, texture.get());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    // Level 2 of an image 4 texels wide is 4 >> 2 = 1 wide; a level without storage would report
    // 0.
    GLint levelTwoWidth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &levelTwoWidth);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(maxLevel, 2);
    EXPECT_EQ(levelTwoWidth, 1);
}

}  // namespace
