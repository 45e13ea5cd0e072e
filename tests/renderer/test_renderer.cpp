#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "src/renderer/gl_context.h"
#include "src/renderer/map_exception.h"
#include "src/renderer/request_exception.h"
#include "src/renderer/renderer.h"
#include "src/renderer/renderer_thread.h"
#include "src/renderer/sample_points.h"
#include "src/renderer/shader_compile_exception.h"
#include "tests/renderer/platform_support.h"

struct renderer_test_access {
    static GLuint SamplePoints(const Renderer& r) { return r.samplePointsTexture.get(); }
    static const std::array<cl_kernel, 6>& Kernels(const Renderer& r) { return r.kernels; }
};

namespace {

GLint Integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

TEST(Renderer, LeavesTheStateItsPassesExpect)
{
    Renderer renderer;
    EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_FALSE);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS));
    if (GLEW_ARB_sample_shading) {
        EXPECT_TRUE(glIsEnabled(GL_SAMPLE_SHADING_ARB));
    }
    for (cl_kernel kernel : renderer_test_access::Kernels(renderer))
        EXPECT_NE(kernel, nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(Renderer, SamplePointsTextureIsRgbaNearestAndClamped)
{
    Renderer renderer;
    const GLuint texture = renderer_test_access::SamplePoints(renderer);
    ASSERT_NE(texture, 0u);
    glBindTexture(GL_TEXTURE_2D, texture);
    auto parameter = [](GLenum name) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    };
    auto level = [](GLenum name) {
        GLint value = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
        return value;
    };
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(level(GL_TEXTURE_WIDTH), SamplePointsWidth);
    EXPECT_EQ(level(GL_TEXTURE_HEIGHT), SamplePointsHeight);
    EXPECT_EQ(level(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA16F);

    // The texels are the table in RGBA order, to half precision.
    std::vector<float> texels(static_cast<std::size_t>(SamplePointsWidth) * SamplePointsHeight * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const std::vector<float> table = ImportanceSamplePoints();
    for (std::size_t i = 0; i < table.size(); ++i)
        ASSERT_NEAR(texels[i], table[i], 1e-3f) << "component " << i;
}

TEST(Renderer, TearsDownWithoutLeavingAContextCurrent)
{
    { Renderer renderer; }
    EXPECT_FALSE(AnyContextCurrent());
}

TEST(Renderer, ShaderFailureReleasesEverythingAndReachesTheCreatingThread)
{
    ShaderSources::table sources = ShaderSources::Table();
    // The shading program compiles but cannot link.
    const std::string broken = "#version 330\nout vec4 outColor;\nvec4 shade();\n"
                               "void main() { outColor = shade(); }\n";
    sources[11] = broken;
    try {
        BasicRendererThread<Renderer> thread([&] { return std::make_unique<Renderer>(sources); });
        ADD_FAILURE() << "construction did not fail";
    } catch (const shader_compile_exception& failure) {
        EXPECT_STREQ(failure.what(), "failed to link shader program");
    }
    // Built on this thread, a failed renderer leaves no context behind either.
    EXPECT_THROW(Renderer renderer(sources), shader_compile_exception);
    EXPECT_FALSE(AnyContextCurrent());
}

TEST(RendererThread, StandsUpAndStopsTheRenderer)
{
    auto thread = std::make_unique<RendererThread>();
    EXPECT_NO_THROW(thread.reset());
}

// The largest texture of the machine's contexts.
GLint MaxTextureSize()
{
    GlContext context;
    return Integer(GL_MAX_TEXTURE_SIZE);
}

// An empty frame into the given output, whose bytes become transparent black.
void RenderEmptyFrame(RendererThread& thread, const layer& output)
{
    render_data frame;
    frame.output = output;
    frame.width = output.width;
    frame.height = output.height;
    thread.InputRender(4, frame);
    thread.PreRender();
    thread.BlendToFrameBuffer(1.0f);
    thread.OutputRender(1.0f);
}

// Through the render thread: a layer over the largest texture fails its call
// with the limit, and the renderer goes on to load the next layer and to write
// a frame.
TEST(RendererThread, ALayerOverTheLimitFailsAloneAndTheNextOneLoads)
{
    const GLint limit = MaxTextureSize();
    RendererThread thread;
    // Only the size is looked at before the refusal.
    std::vector<std::uint8_t> pixels(64 * 4, 0x80);
    const struct {
        int width, height;
    } sizes[] = {{limit + 1, 1}, {1, limit + 1}};
    for (const auto& size : sizes) {
        layer oversized{size.width * 4, 1, size.width, size.height, pixels.data()};
        try {
            thread.LoadLayer(oversized);
            ADD_FAILURE() << size.width << " x " << size.height << " loaded";
        } catch (const map_exception& failure) {
            const std::string max = std::to_string(limit);
            EXPECT_EQ(failure.what(), "map of " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                                          " pixels is over the largest texture of " + max + " x " + max + " pixels");
        }
        EXPECT_EQ(thread.GetTextureCount(), 0u);
    }

    const layer usable{8 * 4, 1, 8, 8, pixels.data()};
    const unsigned texture = thread.LoadLayer(usable);
    EXPECT_NE(texture, 0u);
    EXPECT_EQ(thread.GetTextureCount(), 1u);

    std::vector<std::uint8_t> output(4 * 4 * 4, 0xa5);
    RenderEmptyFrame(thread, {4 * 4, 1, 4, 4, output.data()});
    EXPECT_EQ(output, std::vector<std::uint8_t>(output.size(), 0));

    thread.UnloadLayer(texture);
    EXPECT_EQ(thread.GetTextureCount(), 0u);
}

// The largest output of the machine's contexts: a texture and a renderbuffer.
GLint MaxTargetSize()
{
    GlContext context;
    return std::min(Integer(GL_MAX_TEXTURE_SIZE), Integer(GL_MAX_RENDERBUFFER_SIZE));
}

// Through the render thread: an output over the largest render target or
// buffer fails its frame with the limit; the buffers of the frame before stay,
// and the next frame renders.
TEST(RendererThread, AnOutputOverTheLimitFailsItsFrameAndTheNextOneRenders)
{
    const GLint limit = MaxTargetSize();
    RendererThread thread;
    std::vector<std::uint8_t> output(4 * 4 * 4, 0xa5);
    RenderEmptyFrame(thread, {4 * 4, 1, 4, 4, output.data()});
    EXPECT_EQ(output, std::vector<std::uint8_t>(output.size(), 0));

    // Only the sizes are looked at before the refusal.
    const std::string max = std::to_string(limit);
    const struct {
        layer output;
        std::string message;
    } refused[] = {
        {{(limit + 1) * 4, 1, limit + 1, 1, output.data()},
         "output of " + std::to_string(limit + 1) + " x 1 pixels is over the largest render target of " + max +
             " x " + max + " pixels"},
        {{4, 1, 1, limit + 1, output.data()},
         "output of 1 x " + std::to_string(limit + 1) + " pixels is over the largest render target of " + max +
             " x " + max + " pixels"},
        // Padded rows that no OpenCL buffer holds.
        {{std::numeric_limits<std::int32_t>::max(), 1, 4, limit, output.data()},
         "output of 4 x " + max + " pixels needs " +
             std::to_string(std::uint64_t(std::numeric_limits<std::int32_t>::max()) * std::uint64_t(limit)) +
             " bytes, over the largest buffer of "},
    };
    for (const auto& c : refused) {
        try {
            RenderEmptyFrame(thread, c.output);
            ADD_FAILURE() << c.message << ": rendered";
        } catch (const request_exception& failure) {
            EXPECT_EQ(std::string(failure.what()).substr(0, c.message.size()), c.message);
        }
    }

    output.assign(output.size(), 0xa5);
    RenderEmptyFrame(thread, {4 * 4, 1, 4, 4, output.data()});
    EXPECT_EQ(output, std::vector<std::uint8_t>(output.size(), 0));
}

}  // namespace
