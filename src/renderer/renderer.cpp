/*
 * Builds the render core's fixed GPU objects and takes them down again. The contexts are made
 * first, then the managers, the uniform buffers, the quad, the programs and last the kernels,
 * whose sources are read from one table by entry index. Buffers are held through handles, while
 * programs and kernels stay with the shader manager. Unload drops the handles, both when
 * construction fails and at destruction, and has to run while the contexts still stand.
 */
#include "src/renderer/renderer.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "qvsdk/utils/scope_guard.h"
#include "src/renderer/cl_errors.h"
#include "src/renderer/gl_errors.h"
#include "src/renderer/output_levels.h"

namespace {

// Two matrices of 64 bytes, a view size of 8 and padding of 8: 144, the size
// UpdateRenderProperties writes.
constexpr GLsizeiptr TransformBlockBytes = 144;
// A head of 32 bytes and 8 lights of 80: 32 + 640 = 672, the size SetLights writes.
constexpr GLsizeiptr LightsBlockBytes = 672;

// Source table entries.
constexpr std::size_t CopyEntry = 0;
constexpr std::size_t BumpEntry = 2;
constexpr std::size_t CubeEntry = 4;
constexpr std::size_t PrefilterEntry = 6;
constexpr std::size_t CubeLevelEntry = 8;
constexpr std::size_t ModelEntry = 10;
constexpr std::size_t FirstClSourceEntry = 12;  // source and define in pairs, 32, 16, 8 bits
// Three names from here and three from the next entry, in the same 32, 16, 8-bit order as the
// sources.
constexpr std::size_t FirstInputKernelEntry = 18;
constexpr std::size_t FirstOutputKernelEntry = 21;

// Reserves storage without contents and leaves the buffer bound; the caller unbinds it.
GlBufferHandle MakeUniformBuffer(GLsizeiptr bytes)
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    GlBufferHandle buffer(name);
    glBindBuffer(GL_UNIFORM_BUFFER, name);
    glBufferData(GL_UNIFORM_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
    return buffer;
}

// Writes to the program in use, which BuildProgram has just made current.
void SetSampler(GLuint program, const char* name, GLint unit)
{
    glUniform1i(glGetUniformLocation(program, name), unit);
}

void BindBlock(GLuint program, const char* name, GLuint point)
{
    // A block the program does not use has no index and needs no binding.
    const GLuint index = glGetUniformBlockIndex(program, name);
    if (index != GL_INVALID_INDEX)
        glUniformBlockBinding(program, index, point);
}

}  // namespace

Renderer::Renderer() : Renderer(ShaderSources::Table(), ProgramBinaryCache(ProgramCacheFolder())) {}

Renderer::Renderer(const ShaderSources::table& sources, ProgramBinaryCache programCache)
{
    glContext = std::make_unique<GlContext>();
    clContext = std::make_unique<ClContext>();
    framebufferManager = std::make_unique<FramebufferManager>();
    shaderManager = std::make_unique<ShaderManager>(std::move(programCache));
    textureManager = std::make_unique<TextureManager>();

    // The destructor does not run for a constructor that throws, so the guard releases what the
    // steps below have made.
    qvsdk::scope_guard unloadOnFailure([this] { Unload(); });
    ClearGlErrors();

    CreateUniformBuffers();
    CreateFullScreenQuad();
    CreatePrograms(sources);

    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Every sample of a multisampled pixel runs the shading program.
    if (GLEW_ARB_sample_shading) {
        glEnable(GL_SAMPLE_SHADING_ARB);
        glMinSampleShadingARB(1.0f);
    }
    // Reports errors left by the OpenGL calls since ClearGlErrors.
    ThrowOnGlError("failed to create renderer resources");

    CreateKernels(sources);
    unloadOnFailure.dismiss();
}

// Handles go first, then the managers in reverse order of their making, and the contexts last, as
// deleting an object needs its context.
Renderer::~Renderer()
{
    Unload();
    textureManager.reset();
    shaderManager.reset();
    framebufferManager.reset();
    clContext.reset();
    glContext.reset();
}

void Renderer::CreateUniformBuffers()
{
    transformBuffer = MakeUniformBuffer(TransformBlockBytes);
    lightsBuffer = MakeUniformBuffer(LightsBlockBytes);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

// Corners of the unit square in triangle strip order, (0,0), (1,0), (0,1), (1,1), read as
// attribute 0.
void Renderer::CreateFullScreenQuad()
{
    GLuint name = 0;
    glGenVertexArrays(1, &name);
    quadVertexArray.reset(name);
    glBindVertexArray(name);

    glGenBuffers(1, &name);
    quadVertexBuffer.reset(name);
    const float corners[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glEnableVertexAttribArray(0);

    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

GLuint Renderer::BuildProgram(const ShaderSources::table& sources, std::size_t firstEntry)
{
    const GLuint program = shaderManager->CreateProgram(sources[firstEntry], sources[firstEntry + 1], {});
    glUseProgram(program);
    return program;
}

void Renderer::CreatePrograms(const ShaderSources::table& sources)
{
    copyProgram = BuildProgram(sources, CopyEntry);
    SetSampler(copyProgram, "textureSampler", 0);

    bumpProgram = BuildProgram(sources, BumpEntry);
    SetSampler(bumpProgram, "textureSampler", 0);

    cubeProgram = BuildProgram(sources, CubeEntry);
    SetSampler(cubeProgram, "textureSampler", 0);

    prefilterProgram = BuildProgram(sources, PrefilterEntry);
    // Unit 1, where the other programs with one sampler read unit 0.
    SetSampler(prefilterProgram, "textureSampler", 1);

    cubeLevelProgram = BuildProgram(sources, CubeLevelEntry);
    SetSampler(cubeLevelProgram, "textureSampler", 0);

    // Block points 0 and 1 are the ones PreRender binds, and units 0 to 4 the ones RenderModel
    // binds its maps to; change them together.
    modelProgram = BuildProgram(sources, ModelEntry);
    BindBlock(modelProgram, "TransformMatrices", 0);
    BindBlock(modelProgram, "Lights", 1);
    SetSampler(modelProgram, "diffuseSampler", 0);
    SetSampler(modelProgram, "glossinessSampler", 1);
    SetSampler(modelProgram, "illuminationSampler", 2);
    SetSampler(modelProgram, "normalSampler", 3);
    SetSampler(modelProgram, "environmentSampler", 4);

    glUseProgram(0);
}

void Renderer::CreateKernels(const ShaderSources::table& sources)
{
    if (!clContext->glDevice)
        throw std::runtime_error("no OpenCL device shares the OpenGL context");
    const cl_device& device = *clContext->glDevice;

    cl_program programs[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        // Entries 12, 14 and 16 hold the sources, and the entry after each its define.
        const std::size_t entry = FirstClSourceEntry + 2 * i;
        programs[i] = shaderManager->CreateProgram(device, sources[entry], {sources[entry + 1]});
    }
    for (std::size_t i = 0; i < 3; ++i) {
        kernels[i] = shaderManager->CreateKernel(
            programs[i], std::string(sources[FirstInputKernelEntry + i]).c_str());
    }
    for (std::size_t i = 0; i < 3; ++i) {
        kernels[3 + i] = shaderManager->CreateKernel(
            programs[i], std::string(sources[FirstOutputKernelEntry + i]).c_str());
    }

    // Index 0 is the 16-bit depth and index 1 the 8-bit one, as LevelsFor picks them. A NaN
    // exponent equals no number, so an unfilled table is not matched.
    const std::uint8_t levelDepths[2] = {2, 1};
    for (std::size_t i = 0; i < 2; ++i) {
        for (output_levels& levels : outputLevels[i])
            levels.exponent = std::numeric_limits<float>::quiet_NaN();
        // Made now because SetOutputLevels passes this first buffer even when no table is needed.
        outputLevels[i][0].buffer = MakeOutputLevelsBuffer(device, levelDepths[i]);
    }
}

// Room for the largest table of the depth.
ClMemHandle Renderer::MakeOutputLevelsBuffer(const cl_device& device, std::uint8_t bytesPerChannel)
{
    cl_int status = CL_SUCCESS;
    ClMemHandle buffer(clCreateBuffer(device.context.get(), CL_MEM_READ_ONLY,
                                      OutputLevelTableWords(bytesPerChannel) * sizeof(std::uint32_t), nullptr,
                                      &status));
    ThrowOnClError(status, "failed to create output levels");
    return buffer;
}

// The exponents stay behind, which is why LevelsFor tests a slot's buffer before its exponent.
void Renderer::Unload()
{
    outputImage.reset();
    outputBuffer.reset();
    for (auto& depth : outputLevels) {
        for (output_levels& levels : depth)
            levels.buffer.reset();
    }
    transformBuffer.reset();
    lightsBuffer.reset();
    quadVertexBuffer.reset();
    quadVertexArray.reset();
}
