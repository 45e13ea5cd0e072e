#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/renderer/gl_context.h"
#include "src/renderer/map_exception.h"
#include "src/renderer/request_exception.h"
#include "src/renderer/renderer.h"
#include "src/renderer/renderer_thread.h"
#include "src/renderer/shader_compile_exception.h"
#include "tests/renderer/platform_support.h"

struct renderer_test_access {
    static const std::array<cl_kernel, 6>& Kernels(const Renderer& r) { return r.kernels; }
    static GLuint MultisampleTexture(const Renderer& r) { return r.multisampleColor.id; }
    static GLuint AccumulationTexture(const Renderer& r) { return r.accumulationColor.id; }
    static bool HoldsFrameBuffers(const Renderer& r)
    {
        return r.multisampleFramebuffer != 0 || r.accumulationFramebuffer != 0 || r.outputBuffer || r.outputImage;
    }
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

// The warm-up succeeds on this device (a failure would only show as a slower
// first frame) and leaves the renderer as it was made: no map, no frame
// buffers, no error, the state the passes expect.
TEST(Renderer, WarmsUpAndLeavesTheStateItWasMadeWith)
{
    Renderer renderer;
    ASSERT_NO_THROW(renderer.WarmUp(8));
    EXPECT_EQ(renderer.GetTextureCount(), 0u);
    EXPECT_FALSE(renderer_test_access::HoldsFrameBuffers(renderer));
    EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(Integer(GL_VERTEX_ARRAY_BINDING), 0);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CCW);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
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
    auto thread = std::make_unique<RendererThread>(8);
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
    RendererThread thread(8);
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
    RendererThread thread(8);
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

// A caller's first frame: maps converted to normals and to a cube, then a
// triangle over the frame with a diffuse map, lit, at eight samples. The
// conversions run on whatever state the renderer was left in.
std::vector<std::uint8_t> FirstFrame(RendererThread& thread, const std::function<void()>& beforeInput = {})
{
    std::vector<std::uint8_t> diffuse(8 * 8 * 4), bump(8 * 8 * 4), environment(16 * 8 * 4);
    for (std::size_t i = 0; i < diffuse.size(); ++i) {
        diffuse[i] = static_cast<std::uint8_t>((i * 37 + 11) % 256);
        bump[i] = static_cast<std::uint8_t>((i * 53 + 7) % 256);
    }
    for (std::size_t i = 0; i < environment.size(); ++i)
        environment[i] = static_cast<std::uint8_t>((i * 29 + 3) % 256);
    const unsigned diffuseMap = thread.LoadLayer({8 * 4, 1, 8, 8, diffuse.data()});
    const unsigned bumpMap = thread.LoadLayer({8 * 4, 1, 8, 8, bump.data()});
    const unsigned normals = thread.ConvertBumpToNormal(bumpMap, {8, 8});
    const unsigned environmentMap = thread.LoadLayer({16 * 4, 1, 16, 8, environment.data()});
    const unsigned cube = thread.ConvertEnvToCubeMap(environmentMap);

    const qvsdk::vec4 normal{0.0f, 0.0f, -1.0f, 0.0f};
    const qvsdk::vec4 tangent{1.0f, 0.0f, 0.0f, 1.0f};
    const model_vertex vertices[] = {
        {{-0.9f, -0.8f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, normal, tangent},
        {{0.7f, -0.9f, 0.0f, 1.0f}, {1.3f, 0.1f, 0.0f, 0.0f}, normal, tangent},
        {{-0.3f, 0.9f, 0.0f, 1.0f}, {0.4f, 1.1f, 0.0f, 0.0f}, normal, tangent},
    };
    const unsigned indices[] = {0, 1, 2};
    const model_ref model = thread.LoadModel(indices, 3, vertices, 3);

    std::vector<std::uint8_t> output(12 * 10 * 4, 0xa5);
    render_data frame;
    frame.output = {12 * 4, 1, 12, 10, output.data()};
    frame.width = 12;
    frame.height = 10;
    if (beforeInput)
        beforeInput();
    thread.InputRender(8, frame);
    const qvsdk::mat4 identity = qvsdk::to_mat4({0.0f, 0.0f, 0.0f, 1.0f});
    render_properties camera;
    camera.viewWidth = 12.0f;
    camera.viewHeight = 10.0f;
    camera.viewMatrix = identity;
    camera.projectionMatrix = identity;
    camera.eyePosition = {0.0f, 0.0f, -2.0f, 1.0f};
    thread.UpdateRenderProperties(camera);
    std::vector<light_properties> lights(2);
    lights[0].direction = {0.3f, -0.4f, 0.87f, 0.0f};
    lights[0].color = {0.9f, 0.8f, 0.7f, 1.0f};
    lights[1].type = 3;
    lights[1].color = {0.3f, 0.3f, 0.3f, 1.0f};
    thread.SetLights(lights);
    thread.PreRender();
    material_properties material;
    material.modelColor = {0.6f, 0.5f, 0.4f, 0.3f};
    material.diffuseTexture = diffuseMap;
    material.bumpTexture = normals;
    material.bumpMapSize = {8, 8};
    material.bumpIntensity = 0.7f;
    material.environmentTexture = cube;
    material.reflectivity = 0.3f;
    material.ambient = 0.3f;
    material.diffuse = 0.8f;
    material.specular = 0.4f;
    material.glossiness = 0.5f;
    thread.RenderModel(model, identity, material);
    thread.BlendToFrameBuffer(1.0f);
    thread.OutputRender(1.0f / 2.2f);

    thread.UnloadModel(model);
    for (unsigned texture : {diffuseMap, bumpMap, normals, environmentMap, cube})
        thread.UnloadLayer(texture);
    EXPECT_EQ(thread.GetTextureCount(), 0u);
    return output;
}

// The warm-up runs the frame's passes on a frame of its own before the first
// call: the first frame after it is the first frame of a renderer without one,
// whether it warmed up at the frame's multisampling (8) or at another.
TEST(RendererThread, TheFirstFrameAfterTheWarmUpIsTheFirstFrameWithout)
{
    std::vector<std::uint8_t> cold;
    {
        RendererThread thread(8);
        cold = FirstFrame(thread);
    }
    for (const unsigned warmUpSamples : {8u, 2u}) {
        SCOPED_TRACE(warmUpSamples);
        RendererThread thread(warmUpSamples);
        thread.StartWarmUp();
        EXPECT_EQ(FirstFrame(thread), cold);
    }
    // Drawn, not blank: the triangle covers some pixels and not others.
    EXPECT_NE(std::count(cold.begin(), cold.end(), 0), 0);
    EXPECT_GT(std::count_if(cold.begin(), cold.end(), [](std::uint8_t v) { return v != 0 && v != 0xa5; }), 40);
}

// Targets made ahead, for the frame's own size and samples or for another
// frame, leave the frame as it is without them.
TEST(RendererThread, AFramePreparedAheadIsTheFrameWithout)
{
    std::vector<std::uint8_t> plain;
    {
        RendererThread thread(8);
        plain = FirstFrame(thread);
    }
    const struct {
        const char* name;
        qvsdk::_vec2<int> size;
        unsigned samples;
    } cases[] = {
        {"its own", {12, 10}, 8},
        {"another size", {10, 12}, 8},
        {"other samples", {12, 10}, 2},
        {"none", {0, 10}, 8},
        {"over the device's limits", {1 << 20, 10}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RendererThread thread(8);
        EXPECT_EQ(FirstFrame(thread, [&] { thread.StartPrepareFrame(c.size, c.samples); }), plain);
        // After a frame, targets for another one, then the first frame's size again.
        EXPECT_EQ(FirstFrame(thread, [&] { thread.StartPrepareFrame(c.size, c.samples); }), plain);
    }
}

// InputRender takes the targets made ahead for its size and samples, and
// makes its own for any other.
TEST(Renderer, InputRenderFindsTheTargetsMadeAhead)
{
    Renderer renderer;
    std::vector<std::uint8_t> output(12 * 10 * 4);
    render_data frame;
    frame.output = {12 * 4, 1, 12, 10, output.data()};
    frame.width = 12;
    frame.height = 10;

    renderer.PrepareFrame({12, 10}, 4);
    const GLuint multisample = renderer_test_access::MultisampleTexture(renderer);
    const GLuint accumulation = renderer_test_access::AccumulationTexture(renderer);
    ASSERT_NE(multisample, 0u);
    renderer.InputRender(4, frame);
    EXPECT_EQ(renderer_test_access::MultisampleTexture(renderer), multisample);
    EXPECT_EQ(renderer_test_access::AccumulationTexture(renderer), accumulation);
    const auto size = [&renderer] {
        GLint width = 0;
        GLint height = 0;
        glBindTexture(GL_TEXTURE_2D, renderer_test_access::AccumulationTexture(renderer));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glBindTexture(GL_TEXTURE_2D, 0);
        return std::make_pair(width, height);
    };
    EXPECT_EQ(size(), std::make_pair(12, 10));

    // Made ahead for a frame that came otherwise: the frame makes its own.
    renderer.PrepareFrame({10, 12}, 4);
    EXPECT_EQ(size(), std::make_pair(10, 12));
    renderer.InputRender(4, frame);
    EXPECT_EQ(size(), std::make_pair(12, 10));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
