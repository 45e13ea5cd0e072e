/*
 * Runs FramebufferManager on a live OpenGL context and checks what it makes with raw GL queries.
 * Targets go from CreateRenderTexture or CreateRenderBuffer into AttachRenderTarget, which throws
 * std::runtime_error when the framebuffer cannot be completed. The expected limits are mostly read
 * from the same context, so the expectations follow the device. Binding points are shared state of
 * that context, so the tests put them back to 0 after use.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "src/renderer/framebuffer_manager.h"
#include "tests/renderer/gpu_fixture.h"

namespace {

using FramebufferManagerTest = GpuTest;

// Fits only state that is a single integer, since GL writes straight into one GLint. An unknown
// name leaves the 0 in place.
GLint Limit(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Turns the outcome into a string, so one comparison checks both that the call threw and what it
// said. Exceptions of other types pass through to the test framework.
template <class Call>
std::string FailureOf(Call call)
{
    try {
        call();
    } catch (const std::runtime_error& failure) {
        return failure.what();
    }
    return "no failure";
}

TEST_F(FramebufferManagerTest, SampleCountsAreClampedToTheContextsLimits)
{
    FramebufferManager manager;
    const GLint textureLimit = Limit(GL_MAX_COLOR_TEXTURE_SAMPLES);
    const render_target texture = manager.CreateRenderTexture({64, 32}, GL_RGBA16F, 16);
    EXPECT_TRUE(texture.multisampled);
    // type is 0 for a texture and 1 for a renderbuffer; Samples branches on the same values.
    EXPECT_EQ(texture.type, 0u);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture.id);
    GLint samples = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &samples);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    // A limit of 8 gives 8 samples, a limit of 32 the 16 asked for.
    EXPECT_EQ(samples, std::min(16, textureLimit));

    const render_target depth = manager.CreateRenderBuffer({64, 32}, GL_DEPTH_COMPONENT32, 16);
    EXPECT_TRUE(depth.multisampled);
    EXPECT_EQ(depth.type, 1u);

    const GLuint framebuffer = manager.CreateFrameBuffer();
    EXPECT_NO_THROW(manager.AttachRenderTarget(framebuffer, GL_COLOR_ATTACHMENT0, texture));
    // The second attachment is the stricter one: colour and depth must have equal sample counts
    // for the framebuffer to stay complete.
    EXPECT_NO_THROW(manager.AttachRenderTarget(framebuffer, GL_DEPTH_ATTACHMENT, depth));
    // Attaching leaves the default framebuffer bound.
    EXPECT_EQ(Limit(GL_FRAMEBUFFER_BINDING), 0);
}

// Reads the count the driver really allocated, not the one requested. A plain texture returns 0
// without a query, so it compares equal to a renderbuffer without samples.
GLint Samples(const render_target& target)
{
    GLint samples = 0;
    if (target.type == 1) {
        glBindRenderbuffer(GL_RENDERBUFFER, target.id);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    } else if (target.multisampled) {
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, target.id);
        glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &samples);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    }
    return samples;
}

// A device whose renderbuffer and colour-texture sample limits differ: the
// colour texture and the depth buffer of one request still agree, at the
// smaller limit, and make a complete framebuffer. A limit of 0 shows it here,
// where the driver rounds small counts up to the ones it supports.
TEST_F(FramebufferManagerTest, ColourAndDepthShareTheSmallerSampleLimit)
{
    const framebuffer_limits context = framebuffer_limits::OfCurrentContext();
    const GLint most = std::min(context.maxSamples, context.maxColorTextureSamples);
    // With 0 here all three pairs below would be {0, 0} and the multisampled case would never run.
    ASSERT_GT(most, 0);
    const struct {
        GLint renderbuffer, texture;
    } pairs[] = {{0, most}, {most, 0}, {most, most}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(testing::Message() << "renderbuffer limit " << pair.renderbuffer << ", texture limit "
                                        << pair.texture);
        framebuffer_limits limits = context;
        limits.maxSamples = pair.renderbuffer;
        limits.maxColorTextureSamples = pair.texture;
        // The limits are passed in instead of being taken from the context, which lets one device
        // stand for several.
        FramebufferManager manager(limits);
        const render_target color = manager.CreateRenderTexture({32, 16}, GL_RGBA16F, 16);
        const render_target depth = manager.CreateRenderBuffer({32, 16}, GL_DEPTH_COMPONENT32, 16);
        // If most is 8, {0, 8} and {8, 0} have the minimum 0 and give plain targets, while {8, 8}
        // gives multisampled ones.
        const bool multisampled = std::min(pair.renderbuffer, pair.texture) > 0;
        EXPECT_EQ(color.multisampled, multisampled);
        EXPECT_EQ(depth.multisampled, multisampled);
        // Compared with each other, not with a fixed number, because the driver may allocate more
        // samples than requested.
        EXPECT_EQ(Samples(color), Samples(depth));
        const GLuint framebuffer = manager.CreateFrameBuffer();
        EXPECT_NO_THROW(manager.AttachRenderTarget(framebuffer, GL_COLOR_ATTACHMENT0, color));
        EXPECT_NO_THROW(manager.AttachRenderTarget(framebuffer, GL_DEPTH_ATTACHMENT, depth));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

TEST_F(FramebufferManagerTest, ZeroSamplesMakeAPlainLinearClampedTexture)
{
    FramebufferManager manager;
    const render_target target = manager.CreateRenderTexture({16, 16}, GL_RGBA16F, 0);
    EXPECT_FALSE(target.multisampled);
    glBindTexture(GL_TEXTURE_2D, target.id);
    GLint value = 0;
    // GL's default minifying filter reads mipmaps, and a texture with only its base level would be
    // incomplete under it.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    // The default wrap mode is GL_REPEAT, so this value shows that the manager set its own.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &value);
    EXPECT_EQ(value, GL_RGBA16F);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(FramebufferManagerTest, SizesAboveTheLimitsAreRefusedAndTheLimitItselfAccepted)
{
    FramebufferManager manager;
    // Textures and renderbuffers have separate limits, which may differ, so each is queried for
    // its own calls.
    const int maxTexture = Limit(GL_MAX_TEXTURE_SIZE);
    const int maxRenderbuffer = Limit(GL_MAX_RENDERBUFFER_SIZE);
    EXPECT_EQ(FailureOf([&] { manager.CreateRenderTexture({maxTexture + 1, 1}, GL_RGBA16F, 0); }),
              "render texture size is over maximum supported size");
    // Width and height are each refused on their own, with the other side at 1.
    EXPECT_EQ(FailureOf([&] { manager.CreateRenderTexture({1, maxTexture + 1}, GL_RGBA16F, 0); }),
              "render texture size is over maximum supported size");
    EXPECT_EQ(FailureOf([&] { manager.CreateRenderBuffer({maxRenderbuffer + 1, 1}, GL_DEPTH_COMPONENT32, 0); }),
              "render buffer size is over maximum supported size");
    // The limit is inclusive. One row of four-byte texels keeps the allocation small: 16384 texels
    // take 64 KiB.
    EXPECT_NE(manager.CreateRenderTexture({maxTexture, 1}, GL_RGBA8, 0).id, 0u);
}

TEST_F(FramebufferManagerTest, IncompleteFramebufferIsRefused)
{
    FramebufferManager manager;
    const GLuint framebuffer = manager.CreateFrameBuffer();
    // A depth buffer at a colour attachment point is not colour-renderable.
    const render_target depth = manager.CreateRenderBuffer({8, 8}, GL_DEPTH_COMPONENT32, 0);
    EXPECT_EQ(FailureOf([&] { manager.AttachRenderTarget(framebuffer, GL_COLOR_ATTACHMENT0, depth); }),
              "failed to attach render target");
    // The attachment threw midway, so the binding is reset here whatever it left behind.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(FramebufferManagerTest, DestroyAllDeletesEverythingMade)
{
    // Declared outside the block so that the names outlive the manager and can still be queried.
    GLuint texture = 0, renderbuffer = 0, framebuffer = 0;
    {
        FramebufferManager manager;
        manager.DestroyAll();  // nothing made: nothing to delete
        texture = manager.CreateRenderTexture({8, 8}, GL_RGBA16F, 0).id;
        renderbuffer = manager.CreateRenderBuffer({8, 8}, GL_DEPTH_COMPONENT32, 0).id;
        framebuffer = manager.CreateFrameBuffer();
        // A name from glGenFramebuffers becomes a framebuffer object only once bound, so without
        // this attachment glIsFramebuffer could return false below.
        manager.AttachRenderTarget(framebuffer, GL_COLOR_ATTACHMENT0, {texture, 0, false});
        EXPECT_TRUE(glIsTexture(texture));
        EXPECT_TRUE(glIsRenderbuffer(renderbuffer));
        EXPECT_TRUE(glIsFramebuffer(framebuffer));
    }
    // No DestroyAll call follows the creations: the manager's destructor at the end of the block
    // must delete all three, including the renderbuffer that was never attached.
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_FALSE(glIsRenderbuffer(renderbuffer));
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
}

}  // namespace
