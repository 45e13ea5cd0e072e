// The device's first-use costs paid when the renderer stands, not by the first
// frame: the driver compiles a shader variant for each program and state the
// first time it draws with them (its disk cache holds only the source stage),
// and the compute device loads each kernel on its first run. Render thread only.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "qvsdk/utils/scope_guard.h"
#include "src/renderer/gl_errors.h"
#include "src/renderer/renderer.h"

namespace {

// Sizes chosen for one driver, Mesa's llvmpipe on these machines: it keys the
// variants of a program that samples a texture on whether each of its sides is
// a power of two. Frames seldom are (1920 x 1080), maps made for texturing
// mostly are: the warm-up frame's sides are not, its map's are. Other drivers
// key their variants on other things; for them these are merely small.
constexpr int FrameWidth = 18;
constexpr int FrameHeight = 10;
constexpr int MapSize = 4;  // a map with mip levels to generate
constexpr std::int32_t BytesPerPixel = 4;

// One triangle over the whole frame in clip space.
std::array<model_vertex, 3> FrameTriangle()
{
    const qvsdk::vec4 normal{0.0f, 0.0f, -1.0f, 0.0f};
    const qvsdk::vec4 tangent{1.0f, 0.0f, 0.0f, 1.0f};
    return {{
        {{-1.0f, -1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, normal, tangent},
        {{3.0f, -1.0f, 0.0f, 1.0f}, {2.0f, 0.0f, 0.0f, 0.0f}, normal, tangent},
        {{-1.0f, 3.0f, 0.0f, 1.0f}, {0.0f, 2.0f, 0.0f, 0.0f}, normal, tangent},
    }};
}

}  // namespace

void Renderer::WarmUp(unsigned sampleCount)
{
    if (!glContext->SetContext())
        throw std::runtime_error("failed to make the OpenGL context current");
    qvsdk::scope_guard forget([this] { ForgetFrame(); });

    std::vector<std::uint8_t> mapPixels(MapSize * MapSize * BytesPerPixel, 200);
    layer map;
    map.rowBytes = MapSize * BytesPerPixel;
    map.width = MapSize;
    map.height = MapSize;
    map.pixels = mapPixels.data();
    const unsigned texture = LoadLayer(map);
    qvsdk::scope_guard unloadMap([this, texture] { UnloadLayer(texture); });

    const std::array<model_vertex, 3> vertices = FrameTriangle();
    const std::array<unsigned, 3> indices{0, 1, 2};
    const model_ref model = LoadModel(indices.data(), 3, vertices.data(), 3);
    qvsdk::scope_guard unloadModel([this, model] { UnloadModel(model); });

    std::vector<std::uint8_t> outputPixels(FrameWidth * FrameHeight * BytesPerPixel);
    render_data frame;
    frame.output.rowBytes = FrameWidth * BytesPerPixel;
    frame.output.width = FrameWidth;
    frame.output.height = FrameHeight;
    frame.output.pixels = outputPixels.data();
    frame.width = FrameWidth;
    frame.height = FrameHeight;
    InputRender(sampleCount, frame);

    const qvsdk::mat4 identity = qvsdk::to_mat4({0.0f, 0.0f, 0.0f, 1.0f});
    render_properties camera;
    camera.viewWidth = static_cast<float>(FrameWidth);
    camera.viewHeight = static_cast<float>(FrameHeight);
    camera.viewMatrix = identity;
    camera.projectionMatrix = identity;
    UpdateRenderProperties(camera);
    std::vector<light_properties> lights(2);
    lights[0].direction = {0.0f, 0.0f, 1.0f, 0.0f};
    lights[0].color = {1.0f, 1.0f, 1.0f, 1.0f};
    lights[1].type = 3;
    lights[1].color = {0.2f, 0.2f, 0.2f, 1.0f};
    SetLights(lights);

    PreRender();
    material_properties material;
    material.diffuseTexture = texture;
    RenderModel(model, identity, material);
    BlendToFrameBuffer(1.0f);
    WriteOutput(1.0f);
}

void Renderer::ForgetFrame()
{
    DropOutputObjects();
    framebufferManager->DestroyAll();
    accumulationFramebuffer = 0;
    multisampleFramebuffer = 0;
    resolveFramebuffer = 0;
    multisampleColor = {};
    accumulationColor = {};
    resolveColor = {};
    bufferSize = {0, 0};
    bufferSamples = 0;
    preparedMilliseconds = 0.0;
    renderData = {};
    sampleCount = 0;
    renderProperties = {};
    stageTimes.Clear();
    // Fresh blocks and the state the renderer was made with, as a first frame finds them.
    CreateUniformBuffers();
    for (GLenum unit = GL_TEXTURE0; unit <= GL_TEXTURE4; ++unit) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBlendColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    ClearGlErrors();
}
