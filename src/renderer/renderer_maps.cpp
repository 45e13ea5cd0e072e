// Map uploads and conversions: host pixel buffers to mipmapped textures through
// the OpenCL "input" kernel, bump maps to normal maps, latitude-longitude images
// to prefiltered environment cubes, and the mesh upload. What these return
// belongs to the caller; the textures are counted by the texture manager until
// they are unloaded. A map that cannot be made raises map_exception, which
// leaves the renderer standing. Render thread only.

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <CL/cl_gl.h>

#include "qvsdk/utils/qv_assert.h"
#include "qvsdk/utils/scope_guard.h"
#include "src/renderer/buffer_size.h"
#include "src/renderer/cl_errors.h"
#include "src/renderer/cl_gl_acquire.h"
#include "src/renderer/gl_errors.h"
#include "src/renderer/gpu_exception.h"
#include "src/renderer/host_pixels.h"
#include "src/renderer/map_exception.h"
#include "src/renderer/renderer.h"
#include "src/renderer/sample_points.h"

namespace {

constexpr int CubeFaceSize = 512;
constexpr int PrefilteredLevels = 6;

struct cube_face {
    float initialCoord[3];
    float coordIncX[3];
    float coordIncY[3];
};

// In the standard face order +X, -X, +Y, -Y, +Z, -Z.
constexpr cube_face CubeFaces[6] = {
    {{0.5f, 0.5f, 0.5f}, {0, 0, -1}, {0, -1, 0}},
    {{-0.5f, 0.5f, -0.5f}, {0, 0, 1}, {0, -1, 0}},
    {{-0.5f, 0.5f, -0.5f}, {1, 0, 0}, {0, 0, 1}},
    {{-0.5f, -0.5f, 0.5f}, {1, 0, 0}, {0, 0, -1}},
    {{-0.5f, 0.5f, 0.5f}, {1, 0, 0}, {0, -1, 0}},
    {{0.5f, 0.5f, -0.5f}, {-1, 0, 0}, {0, -1, 0}},
};

GlTextureHandle GenerateTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return GlTextureHandle(name);
}

GlFramebufferHandle BindNewFramebuffer()
{
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    return GlFramebufferHandle(name);
}

// A pass into an incomplete framebuffer would draw nothing and pass unnoticed.
void RequireComplete(const char* message)
{
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw gpu_exception(message);
}

// What a map operation made is held until it returns, so a GPU call of it that
// fails leaves nothing behind: the map fails alone. Anything else, such as a
// fault translated on this thread, still ends the renderer.
template <class Body>
GLuint AsMapFailure(Body body)
{
    try {
        return body();
    } catch (const gpu_exception& failure) {
        throw map_exception(failure.what());
    }
}

void SetFaceUniforms(GLuint program, int face)
{
    const cube_face& f = CubeFaces[face];
    glUniform3fv(glGetUniformLocation(program, "initialCoord"), 1, f.initialCoord);
    glUniform3fv(glGetUniformLocation(program, "coordIncX"), 1, f.coordIncX);
    glUniform3fv(glGetUniformLocation(program, "coordIncY"), 1, f.coordIncY);
}

int FloorLog2(int value)
{
    int log = 0;
    while (value > 1) {
        value /= 2;
        ++log;
    }
    return log;
}

// Draws the quad into every face of `cube` at `level`, whose faces are `size`.
void DrawCubeLevel(GLuint program, GLuint cube, int level, const qvsdk::_vec2<int>& size)
{
    for (int face = 0; face < 6; ++face) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                               GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), cube, level);
        RequireComplete("failed to attach environment cube face");
        SetFaceUniforms(program, face);
        glViewport(0, 0, size.x, size.y);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
}

// The cube's levels that sampling may read, filtered between levels.
void SampleCubeLevels(int base, int max)
{
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, base);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, max);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
}

// Turns anisotropic filtering off on the 2-D texture bound to the active unit
// and puts the texture's own setting back when it goes.
class AnisotropyOff {
public:
    explicit AnisotropyOff(bool supported) : supported(supported)
    {
        if (!supported)
            return;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &saved);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    }
    ~AnisotropyOff()
    {
        if (supported)
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, saved);
    }
    AnisotropyOff(const AnisotropyOff&) = delete;
    AnisotropyOff& operator=(const AnisotropyOff&) = delete;

private:
    bool supported;
    float saved = 1.0f;
};

qvsdk::_vec2<int> LevelSize(const qvsdk::_vec2<int>& size, int level)
{
    return {size.x >> level, size.y >> level};
}

}  // namespace

unsigned Renderer::LoadLayer(const layer& source)
{
    if (!source.pixels)
        return 0;
    std::uint64_t bufferBytes = 0;
    try {
        bufferBytes = HostBufferBytes(source, source.bytesPerChannel, std::numeric_limits<std::uint64_t>::max());
    } catch (const std::runtime_error& failure) {
        throw map_exception(failure.what());
    }
    const std::string pixels = "map of " + std::to_string(source.width) + " x " + std::to_string(source.height) +
                               " pixels";
    const GLint maxTextureSize = textureManager->GetMaxTextureSize();
    if (source.width > maxTextureSize || source.height > maxTextureSize) {
        throw map_exception(pixels + " is over the largest texture of " + std::to_string(maxTextureSize) + " x " +
                            std::to_string(maxTextureSize) + " pixels");
    }
    const std::uint64_t maxBufferBytes = MaxAllocationSize(*clContext->glDevice);
    if (bufferBytes > maxBufferBytes) {
        throw map_exception(pixels + " needs " + std::to_string(bufferBytes) + " bytes, over the largest buffer of " +
                            std::to_string(maxBufferBytes) + " bytes");
    }
    return textureManager->HandOut(AsMapFailure([&] { return UploadLayer(source, bufferBytes); }));
}

GLuint Renderer::UploadLayer(const layer& source, std::uint64_t bufferBytes)
{
    auto stageStart = RenderStageTimes::clock::now();
    ClearGlErrors();
    GlTextureHandle texture = GenerateTexture();
    glBindTexture(GL_TEXTURE_2D, texture.get());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, source.width, source.height, 0, GL_RGBA,
                 GL_HALF_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    ThrowOnGlError("failed to create layer texture");
    glFinish();

    cl_device& device = *clContext->glDevice;
    cl_command_queue queue = device.queue.get();
    cl_int status = CL_SUCCESS;
    ClMemHandle image(clCreateFromGLTexture(device.context.get(), CL_MEM_WRITE_ONLY, GL_TEXTURE_2D, 0,
                                            texture.get(), &status));
    ThrowOnClError(status, "failed to create layer image");
    ClMemHandle buffer(clCreateBuffer(device.context.get(), CL_MEM_READ_ONLY,
                                      static_cast<std::size_t>(bufferBytes), nullptr, &status));
    ThrowOnClError(status, "failed to create layer buffer");

    // The write reads the host's pixels until the queue finishes, and they are
    // lent only for this call: every way out waits for it.
    qvsdk::scope_guard finishOnFailure([queue] { clFinish(queue); });
    // Only the pixels of each row: the host's buffer may end after the last pixel.
    const std::size_t origin[3] = {0, 0, 0};
    const std::size_t region[3] = {
        static_cast<std::size_t>(source.width * HostPixelBytes(source.bytesPerChannel)),
        static_cast<std::size_t>(source.height), 1};
    const auto rowBytes = static_cast<std::size_t>(source.rowBytes);
    ThrowOnClError(clEnqueueWriteBufferRect(queue, buffer.get(), CL_FALSE, origin, origin, region, rowBytes,
                                            0, rowBytes, 0, source.pixels, 0, nullptr, nullptr),
                   "failed to write layer buffer");
    const auto finishQueue = [queue] { clFinish(queue); };
    stageTimes.Add(render_stage::upload, stageStart, finishQueue);

    cl_kernel kernel = kernels[KernelDepthIndex(source.bytesPerChannel)];
    const cl_mem imageArgument = image.get();
    const cl_mem bufferArgument = buffer.get();
    const auto rowBytesArgument = static_cast<cl_uint>(source.rowBytes);
    ThrowOnClError(clSetKernelArg(kernel, 0, sizeof(cl_mem), &imageArgument), "failed to set kernel argument");
    ThrowOnClError(clSetKernelArg(kernel, 1, sizeof(cl_mem), &bufferArgument), "failed to set kernel argument");
    ThrowOnClError(clSetKernelArg(kernel, 2, sizeof(cl_uint), &rowBytesArgument),
                   "failed to set kernel argument");

    stageStart = RenderStageTimes::clock::now();
    ClGlAcquire acquired(queue, image.get());
    stageTimes.Add(render_stage::transfer, stageStart, finishQueue);
    stageStart = RenderStageTimes::clock::now();
    const std::size_t range[2] = {static_cast<std::size_t>(source.width),
                                  static_cast<std::size_t>(source.height)};
    ThrowOnClError(clEnqueueNDRangeKernel(queue, kernel, 2, nullptr, range, nullptr, 0, nullptr, nullptr),
                   "failed to run input kernel");
    stageTimes.Add(render_stage::conversion, stageStart, finishQueue);
    stageStart = RenderStageTimes::clock::now();
    acquired.Release();
    ThrowOnClError(clFinish(queue), "failed to finish layer upload");
    stageTimes.Add(render_stage::transfer, stageStart, [] { glFinish(); });
    finishOnFailure.dismiss();
    buffer.reset();
    image.reset();

    stageStart = RenderStageTimes::clock::now();
    glBindTexture(GL_TEXTURE_2D, texture.get());
    if (textureManager->GetMaxAnisotropy() != 0.0f)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, textureManager->GetMaxAnisotropy());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    stageTimes.Add(render_stage::mipGeneration, stageStart, [] { glFinish(); });
    ThrowOnGlError("failed to create layer texture");
    return texture.release();
}

void Renderer::UnloadLayer(unsigned texture)
{
    textureManager->Release(texture);
}

std::size_t Renderer::GetTextureCount() const
{
    return textureManager->GetTextureCount();
}

model_ref Renderer::LoadModel(const unsigned* indices, unsigned indexCount,
                              const model_vertex* vertices, unsigned vertexCount)
{
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<GLsizeiptr>::max());
    const auto vertexBytes = static_cast<GLsizeiptr>(
        CheckedBufferSize({vertexCount, static_cast<std::int64_t>(sizeof(model_vertex))}, limit));
    const auto indexBytes = static_cast<GLsizeiptr>(
        CheckedBufferSize({indexCount, static_cast<std::int64_t>(sizeof(unsigned))}, limit));

    ClearGlErrors();
    GLuint names[2] = {};
    GLuint vertexArrayName = 0;
    glGenVertexArrays(1, &vertexArrayName);
    GlVertexArrayHandle vertexArray(vertexArrayName);
    glGenBuffers(2, names);
    GlBufferHandle vertexBuffer(names[0]);
    GlBufferHandle indexBuffer(names[1]);

    glBindVertexArray(vertexArray.get());
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer.get());
    glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, GL_STATIC_DRAW);
    constexpr GLsizei stride = sizeof(model_vertex);
    const struct {
        GLint components;
        std::size_t offset;
    } attributes[4] = {{3, 0}, {2, 16}, {3, 32}, {4, 48}};
    for (GLuint i = 0; i < 4; ++i) {
        glVertexAttribPointer(i, attributes[i].components, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(attributes[i].offset));
        glEnableVertexAttribArray(i);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer.get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, indices, GL_STATIC_DRAW);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ThrowOnGlError("failed to upload model");

    return {vertexArray.release(), vertexBuffer.release(), indexBuffer.release(), indexCount};
}

void Renderer::UnloadModel(const model_ref& model)
{
    glDeleteVertexArrays(1, &model.vertexArray);
    glDeleteBuffers(1, &model.vertexBuffer);
    glDeleteBuffers(1, &model.indexBuffer);
}

unsigned Renderer::ConvertBumpToNormal(unsigned texture, const qvsdk::_vec2<int>& size)
{
    if (texture == 0)
        return 0;
    return textureManager->HandOut(AsMapFailure([&] { return DrawNormalMap(texture, size); }));
}

GLuint Renderer::DrawNormalMap(GLuint texture, const qvsdk::_vec2<int>& size)
{
    auto stageStart = RenderStageTimes::clock::now();
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_CULL_FACE);
    ClearGlErrors();

    GlTextureHandle normalMap = GenerateTexture();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, normalMap.get());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (textureManager->GetMaxAnisotropy() != 0.0f)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, textureManager->GetMaxAnisotropy());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, size.x, size.y, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);

    {
        GlFramebufferHandle framebuffer = BindNewFramebuffer();
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, normalMap.get(), 0);
        RequireComplete("failed to attach normal map");
        glViewport(0, 0, size.x, size.y);

        glBindTexture(GL_TEXTURE_2D, texture);
        // The neighbours must be single texels. Some drivers filter anisotropically
        // even at an explicit level, which blurs the gradients.
        const AnisotropyOff plainFiltering(textureManager->GetMaxAnisotropy() != 0.0f);
        glUseProgram(bumpProgram);
        glUniform2f(glGetUniformLocation(bumpProgram, "pixelSize"), 1.0f / static_cast<float>(size.x),
                    1.0f / static_cast<float>(size.y));
        // Gradients are per pixel; at a reduced resolution a pixel spans more of the layer.
        glUniform2f(glGetUniformLocation(bumpProgram, "scaleFactor"), 1.0f / renderData.scaleX,
                    1.0f / renderData.scaleY);
        glBindVertexArray(quadVertexArray.get());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindVertexArray(0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    stageTimes.Add(render_stage::conversion, stageStart, [] { glFinish(); });

    stageStart = RenderStageTimes::clock::now();
    glBindTexture(GL_TEXTURE_2D, normalMap.get());
    glGenerateMipmap(GL_TEXTURE_2D);
    glUseProgram(0);
    stageTimes.Add(render_stage::mipGeneration, stageStart, [] { glFinish(); });
    ThrowOnGlError("failed to convert bump map");
    return normalMap.release();
}

unsigned Renderer::ConvertEnvToCubeMap(unsigned texture)
{
    if (texture == 0)
        return 0;
    return textureManager->HandOut(AsMapFailure([&] { return DrawEnvironmentCube(texture); }));
}

GLuint Renderer::DrawEnvironmentCube(GLuint texture)
{
    const auto stageStart = RenderStageTimes::clock::now();
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_CULL_FACE);
    ClearGlErrors();

    GlTextureHandle cube = GenerateTexture();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube.get());
    // Filtered between levels from the start: a driver then makes room for the
    // levels with level 0, rather than moving level 0 as each level comes.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (GLenum face = 0; face < 6; ++face) {
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA16F, CubeFaceSize, CubeFaceSize, 0,
                     GL_RGBA, GL_HALF_FLOAT, nullptr);
    }

    {
        GlFramebufferHandle framebuffer = BindNewFramebuffer();
        glBindVertexArray(quadVertexArray.get());
        glUseProgram(cubeProgram);
        glBindTexture(GL_TEXTURE_2D, texture);
        DrawCubeLevel(cubeProgram, cube.get(), 0, {CubeFaceSize, CubeFaceSize});
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    GenerateIrradianceCubeMipmaps(cube.get(), {CubeFaceSize, CubeFaceSize}, GL_RGBA16F, false);

    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glUseProgram(0);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ThrowOnGlError("failed to convert environment map");
    stageTimes.Add(render_stage::environmentPrefilter, stageStart, [] { glFinish(); });
    return cube.release();
}

void Renderer::GenerateIrradianceCubeMipmaps(unsigned cube, const qvsdk::_vec2<int>& faceSize,
                                             GLenum format, bool uniformChain)
{
    const int levels = FloorLog2(faceSize.x);
    // Every prefiltered level needs a face of at least one texel.
    QV_ASSERT(levels >= PrefilteredLevels);
    // Every texel is written as drawn, whatever a frame left switched on.
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);

    {
        GlFramebufferHandle framebuffer = BindNewFramebuffer();
        glBindVertexArray(quadVertexArray.get());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
        // Level 0 alone is read, whatever range the cube had before: the levels
        // above it are drawn now.
        SampleCubeLevels(0, 0);
        for (int level = 1; level <= levels; ++level) {
            const qvsdk::_vec2<int> size = LevelSize(faceSize, level);
            for (GLenum face = 0; face < 6; ++face) {
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, static_cast<GLint>(format), size.x,
                             size.y, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
            }
        }
        const GlTextureHandle source = MipmappedCopy(cube, faceSize, format);

        glUseProgram(prefilterProgram);
        const int first = uniformChain ? 3 - FloorLog2(CubeFaceSize / faceSize.x) : 0;
        const GLint samplesLocation = glGetUniformLocation(prefilterProgram, "samples");
        for (int level = first + 1; level <= first + PrefilteredLevels; ++level) {
            const double roughness = std::pow((level - first) / static_cast<double>(PrefilteredLevels), 2.8);
            const std::vector<prefilter_sample> samples =
                PrefilterSamples(roughness, faceSize.x >> level, faceSize.x);
            QV_ASSERT(!samples.empty() && samples.size() <= static_cast<std::size_t>(MaxPrefilterSamples));
            glUniform4fv(samplesLocation, static_cast<GLsizei>(samples.size()), &samples.front().x);
            glUniform1i(glGetUniformLocation(prefilterProgram, "numSamples"), static_cast<GLint>(samples.size()));
            DrawCubeLevel(prefilterProgram, cube, level, LevelSize(faceSize, level));
        }
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glActiveTexture(GL_TEXTURE0);
        SampleCubeLevels(0, first + PrefilteredLevels);

        if (uniformChain && first != 0) {
            glUseProgram(cubeLevelProgram);
            for (int level = 1; level <= PrefilteredLevels; ++level) {
                // Only the source level is in the sampled range while a level above
                // it is drawn: sampling the level being drawn is undefined.
                SampleCubeLevels(level + first, level + first);
                glUniform1f(glGetUniformLocation(cubeLevelProgram, "sampleLod"),
                            static_cast<float>(level + first));
                DrawCubeLevel(cubeLevelProgram, cube, level, LevelSize(faceSize, level));
            }
            SampleCubeLevels(0, PrefilteredLevels);
        }
    }

    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glUseProgram(0);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// A copy of level 0 of `cube` with a chain of levels down to one texel, each
// texel the mean of the four below it: a sample of the prefilter reads the
// level whose texels cover about its share of the lobe. Expects `cube` bound
// on unit 0 reading level 0 alone, and a framebuffer and the quad bound;
// leaves them so, with the copy bound on unit 1. Drawn rather than made by
// glGenerateMipmap, which a software driver (llvmpipe) does slowly on a cube.
GlTextureHandle Renderer::MipmappedCopy(GLuint cube, const qvsdk::_vec2<int>& faceSize, GLenum format)
{
    const int levels = FloorLog2(faceSize.x);
    GlTextureHandle copy = GenerateTexture();
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_CUBE_MAP, copy.get());
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    SampleCubeLevels(0, levels);
    for (int level = 0; level <= levels; ++level) {
        const qvsdk::_vec2<int> size = LevelSize(faceSize, level);
        for (GLenum face = 0; face < 6; ++face) {
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, static_cast<GLint>(format), size.x, size.y,
                         0, GL_RGBA, GL_HALF_FLOAT, nullptr);
        }
    }
    glActiveTexture(GL_TEXTURE0);

    // Read at its texels' centres, level 0 is copied as it is; below, a texel's
    // centre is the corner of the four texels above it, where linear filtering
    // takes their mean.
    glUseProgram(cubeLevelProgram);
    const GLint lodLocation = glGetUniformLocation(cubeLevelProgram, "sampleLod");
    glUniform1f(lodLocation, 0.0f);
    DrawCubeLevel(cubeLevelProgram, copy.get(), 0, faceSize);
    glBindTexture(GL_TEXTURE_CUBE_MAP, copy.get());
    for (int level = 1; level <= levels; ++level) {
        SampleCubeLevels(level - 1, level - 1);
        glUniform1f(lodLocation, static_cast<float>(level - 1));
        DrawCubeLevel(cubeLevelProgram, copy.get(), level, LevelSize(faceSize, level));
    }
    SampleCubeLevels(0, levels);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_CUBE_MAP, copy.get());
    glActiveTexture(GL_TEXTURE0);
    return copy;
}

void Renderer::GetEnvCubeCoords(int face, qvsdk::vec4& initialCoord, qvsdk::vec4& coordIncX,
                                qvsdk::vec4& coordIncY)
{
    if (face < 0 || face > 5)
        return;
    const cube_face& f = CubeFaces[face];
    initialCoord = {{{f.initialCoord[0], f.initialCoord[1], f.initialCoord[2], 0.0f}}};
    coordIncX = {{{f.coordIncX[0], f.coordIncX[1], f.coordIncX[2], 0.0f}}};
    coordIncY = {{{f.coordIncY[0], f.coordIncY[1], f.coordIncY[2], 0.0f}}};
}
