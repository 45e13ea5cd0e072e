/*
 * Compares two drawn passes, mip level generation and multisample resolve, with the driver's own
 * glGenerateMipmap and glBlitFramebuffer. Each test gives both routes the same input, reads the
 * results back as floats and allows a difference of one 8-bit level. The fixture supplies the
 * programs and the vertex array that the drawn passes share. The helpers work through OpenGL's
 * bind points and several leave their object bound on return, which later calls rely on, so the
 * order of calls matters.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "shader_sources.h"
#include "src/renderer/gl_handles.h"
#include "src/renderer/mip_levels.h"
#include "src/renderer/resolve_pass.h"
#include "src/renderer/shader_manager.h"
#include "tests/renderer/gpu_fixture.h"

namespace {

// Mip levels and the resolve drawn by our programs hold what the driver's own
// generated levels and resolving blit hold, within one 8-bit level.
class DrawnPassesTest : public GpuTest {
protected:
    void SetUp() override
    {
        // The base class makes the context current, which the OpenGL calls below need.
        GpuTest::SetUp();
        const std::string_view fullScreen = ShaderSources::Find("fullscreen.vert");
        mipProgram = shaders.CreateProgram(fullScreen, ShaderSources::Find("mip_level.frag"), {});
        resolveProgram = shaders.CreateProgram(fullScreen, ShaderSources::Find("resolve.frag"), {});
        GLuint name = 0;
        glGenVertexArrays(1, &name);
        quadArray.reset(name);
        glBindVertexArray(name);
        glGenBuffers(1, &name);
        quadBuffer.reset(name);
        // Corners of the unit square, two floats each, ordered so that a triangle strip covers it.
        const float corners[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        // The vertex array records the buffer bound at this moment, so unbinding GL_ARRAY_BUFFER
        // afterwards does not detach it. The null pointer is an offset of 0 into that buffer.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
        glEnableVertexAttribArray(0);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    ShaderManager shaders;
    GLuint mipProgram = 0;
    GLuint resolveProgram = 0;
    GlVertexArrayHandle quadArray;
    GlBufferHandle quadBuffer;
};

// Only reserves a name. The first bind fixes the kind of texture, so the same helper serves plain
// and multisampled ones.
GlTextureHandle NewTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return GlTextureHandle(name);
}

// Every texel different, alphas other than 0 and 1.
std::vector<float> Pattern(int width, int height)
{
    std::vector<float> texels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // All four channels stay within 0 to 1. Texel (3, 2), for example, gets red 133/255,
            // blue 6/16 and alpha 0.3, as (3 + 4) % 7 is 0.
            texels.push_back(static_cast<float>((x * 37 + y * 11) % 256) / 255.0f);
            texels.push_back(0.5f + 0.45f * std::sin(0.7f * static_cast<float>(x) + 1.3f * static_cast<float>(y)));
            texels.push_back(static_cast<float>((x * y) % 17) / 16.0f);
            texels.push_back(0.3f + 0.1f * static_cast<float>((x + 2 * y) % 7));
        }
    }
    return texels;
}

struct level_image {
    int width = 0;
    int height = 0;
    std::vector<float> texels;
};

// Leaves the texture bound to the target. A level that was never defined reports width and height
// 0 and comes back with no texels, which is how the mip test finds the end of a chain.
level_image ReadLevel(GLenum target, GLuint texture, int level)
{
    level_image image;
    glBindTexture(target, texture);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &image.width);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &image.height);
    image.texels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    if (!image.texels.empty())
        glGetTexImage(target, level, GL_RGBA, GL_FLOAT, image.texels.data());
    return image;
}

// The largest difference, in 8-bit levels.
float LargestDifference(const level_image& a, const level_image& b)
{
    float largest = 0.0f;
    // Compares just the texels both images have and gives 0 when either is empty, so callers must
    // make sure the sizes agree.
    for (std::size_t i = 0; i < a.texels.size() && i < b.texels.size(); ++i)
        largest = std::max(largest, std::fabs(a.texels[i] - b.texels[i]) * 255.0f);
    return largest;
}

GlTextureHandle PatternTexture(int width, int height)
{
    GlTextureHandle texture = NewTexture();
    glBindTexture(GL_TEXTURE_2D, texture.get());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const std::vector<float> texels = Pattern(width, height);
    // Defines level 0 alone; the caller fills in the rest. Half floats are finer than the
    // tolerance: a step just below 1 is 2^-11, about 0.12 of an 8-bit level. The texture stays
    // bound for the caller.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_FLOAT, texels.data());
    return texture;
}

TEST_F(DrawnPassesTest, MipLevelsMatchTheDriversToTheSmallestLevel)
{
    // Halving sizes, odd sizes, one-texel-wide and a map's usual size.
    const struct {
        int width;
        int height;
    } sizes[] = {{64, 32}, {37, 20}, {1, 5}, {1024, 512}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        GlTextureHandle driver = PatternTexture(size.width, size.height);
        // Acts on the texture PatternTexture has just left bound, so nothing may be bound in
        // between.
        glGenerateMipmap(GL_TEXTURE_2D);
        GlTextureHandle drawn = PatternTexture(size.width, size.height);
        DrawMipLevels(mipProgram, quadArray.get(), drawn.get(), size.width, size.height);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        int level = 1;
        // Runs one level past the end. Sizes are compared before the break, so a drawn chain that
        // is shorter or longer than the driver's fails here.
        for (;; ++level) {
            const level_image expected = ReadLevel(GL_TEXTURE_2D, driver.get(), level);
            const level_image actual = ReadLevel(GL_TEXTURE_2D, drawn.get(), level);
            SCOPED_TRACE("level " + std::to_string(level));
            ASSERT_EQ(actual.width, expected.width);
            ASSERT_EQ(actual.height, expected.height);
            if (expected.width == 0)
                break;
            EXPECT_LE(LargestDifference(actual, expected), 1.0f);
        }
        // The chain ends at 1 x 1, as the driver's does.
        const int longest = std::max(size.width, size.height);
        // For 37 x 20 the levels are 18 x 10, 9 x 5, 4 x 2, 2 x 1 and 1 x 1. The loop stops at
        // level 6, and 6 - 1 equals floor(log2(37)) = 5.
        EXPECT_EQ(level - 1, static_cast<int>(std::floor(std::log2(longest))));
        // The texture samples its whole chain again.
        GLint base = -1;
        // Reads the drawn texture, which the last ReadLevel left bound.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &base);
        EXPECT_EQ(base, 0);
    }
}

// A triangle with slanted edges over a clear colour, so that edge pixels hold
// samples of both.
GlTextureHandle MultisampledTriangle(int samples, int width, int height, ShaderManager& shaders)
{
    GlTextureHandle texture = NewTexture();
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture.get());
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GL_RGBA16F, width, height, GL_TRUE);
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    // The framebuffer is needed only for drawing and goes when the function returns; the texture
    // passes to the caller.
    const GlFramebufferHandle framebuffer(name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, texture.get(), 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, width, height);
    glClearColor(0.2f, 0.5f, 0.7f, 0.3f);
    glClear(GL_COLOR_BUFFER_BIT);

    const GLuint program = shaders.CreateProgram(R"(#version 330
layout(location = 0) in vec4 inPosition;
void main() { gl_Position = inPosition; }
)",
                                                 R"(#version 330
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(0.9, 0.1, 0.4, 0.6); }
)",
                                                 {});
    glGenVertexArrays(1, &name);
    const GlVertexArrayHandle vertexArray(name);
    glBindVertexArray(name);
    glGenBuffers(1, &name);
    const GlBufferHandle buffer(name);
    const float corners[6] = {-0.83f, -0.91f, 0.77f, -0.35f, -0.21f, 0.88f};
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    // The shader's vec4 gets two floats per corner, and OpenGL fills in z = 0 and w = 1, so the
    // corners are clip-space positions as they stand.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glEnableVertexAttribArray(0);
    // With culling off the winding of the corners does not matter. Multisampling must be on, or a
    // pixel's samples would be covered all together and no edge pixel would hold both colours.
    glDisable(GL_CULL_FACE);
    glEnable(GL_MULTISAMPLE);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return texture;
}

// Members are destroyed in reverse order, so the framebuffer goes before the texture attached to
// it.
struct target {
    GlTextureHandle texture;
    GlFramebufferHandle framebuffer;
};

// Returns with the new framebuffer bound for both reading and drawing.
target SingleSampleTarget(int width, int height)
{
    target made{NewTexture(), {}};
    glBindTexture(GL_TEXTURE_2D, made.texture.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    made.framebuffer.reset(name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, made.texture.get(), 0);
    return made;
}

TEST_F(DrawnPassesTest, ResolveMatchesTheDriversBlitAtEdgePixels)
{
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &maxSamples);
    const int samples = std::min(4, static_cast<int>(maxSamples));
    // With a single sample there would be no mixed edge pixels to resolve.
    ASSERT_GT(samples, 1);
    constexpr int width = 61;
    constexpr int height = 47;
    GlTextureHandle multisampled = MultisampledTriangle(samples, width, height, shaders);

    const target blitted = SingleSampleTarget(width, height);
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    const GlFramebufferHandle source(name);
    // Rebinds the read side alone: the draw side is still the framebuffer SingleSampleTarget
    // bound, so the blit lands in `blitted`.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, name);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                           multisampled.get(), 0);
    // A blit from a multisampled source needs source and destination rectangles of the same size;
    // the driver then resolves the samples while copying.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);

    const target drawn = SingleSampleTarget(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, drawn.framebuffer.get());
    DrawResolve(resolveProgram, quadArray.get(), multisampled.get(), samples, {width, height});
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const level_image expected = ReadLevel(GL_TEXTURE_2D, blitted.texture.get(), 0);
    const level_image actual = ReadLevel(GL_TEXTURE_2D, drawn.texture.get(), 0);
    EXPECT_LE(LargestDifference(actual, expected), 1.0f);
    // The edges are there to compare: red between the clear and the triangle's.
    int edgePixels = 0;
    // Looks at red, the first of four channels. With four samples, one to three of them covered
    // give 0.375, 0.55 or 0.725 between the clear's 0.2 and the triangle's 0.9, all inside these
    // bounds, while unmixed pixels fall outside.
    for (std::size_t i = 0; i < expected.texels.size(); i += 4)
        edgePixels += expected.texels[i] > 0.25f && expected.texels[i] < 0.85f ? 1 : 0;
    EXPECT_GT(edgePixels, 20);
}

}  // namespace
