#pragma once

#include <CL/cl.h>
#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qvsdk/utils/vector_math.h"
#include "shader_sources.h"
#include "src/renderer/cl_context.h"
#include "src/renderer/cl_handles.h"
#include "src/renderer/framebuffer_manager.h"
#include "src/renderer/gl_context.h"
#include "src/renderer/gl_handles.h"
#include "src/renderer/program_binary_cache.h"
#include "src/renderer/render_records.h"
#include "src/renderer/render_stage_times.h"
#include "src/renderer/shader_manager.h"
#include "src/renderer/texture_manager.h"

// The render core: owns the graphics and compute contexts, the managers and
// every OpenGL and OpenCL object of the renderer. Created, used and destroyed on
// the render thread (RendererThread); takes no lock.
class Renderer {
public:
    // Builds the contexts and every fixed GPU resource from the built-in sources,
    // with the OpenCL programs cached in the user's program cache; raises the
    // failure of any step after releasing what was made.
    Renderer();
    explicit Renderer(const ShaderSources::table& sources, ProgramBinaryCache programCache = {});
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Frame pipeline.
    // Makes the frame-sized targets of a frame of `size` at `sampleCount`
    // samples ahead of its InputRender, which then finds them; does nothing
    // for the targets there already or a size the device cannot take, which
    // InputRender refuses.
    void PrepareFrame(const qvsdk::_vec2<int>& size, unsigned sampleCount);
    void InputRender(unsigned sampleCount, const render_data& data);
    void UpdateRenderProperties(const render_properties& properties);
    void SetLights(const std::vector<light_properties>& lights);
    void PreRender();
    void RenderModel(const model_ref& model, const qvsdk::mat4& modelMatrix,
                     const material_properties& material);
    void BlendToFrameBuffer(float weight);
    void OutputRender(float inverseGamma);
    // Makes the framebuffers and the OpenCL output objects match the output of
    // the last InputRender, and only when its size, sample count or row bytes
    // changed; true when it made them.
    bool ResizeBuffers();
    // Runs the frame's programs and kernels once on a tiny frame with a tiny
    // map at `sampleCount` samples, so that the driver compiles its shader
    // variants and the compute device loads its kernels before the first real
    // frame. Leaves no buffer, map, mesh or error a frame could see; raises the
    // failure of any step.
    void WarmUp(unsigned sampleCount);

    // Map uploads and conversions; returned textures and meshes belong to the
    // caller. A layer over the device's limits, or an upload or conversion that
    // fails on the GPU, raises map_exception naming the limit or the step, and
    // leaves nothing behind.
    unsigned LoadLayer(const layer& source);
    void UnloadLayer(unsigned texture);
    model_ref LoadModel(const unsigned* indices, unsigned indexCount, const model_vertex* vertices,
                        unsigned vertexCount);
    void UnloadModel(const model_ref& model);
    // The textures the renderer holds for its callers: maps loaded or converted
    // and not yet unloaded, and cached file textures.
    std::size_t GetTextureCount() const;
    // Has every frame from now on measure its stages (render_stage_times.h),
    // which costs each stage a wait for its work to end.
    void MeasureStages(bool on) { stageTimes.SetEnabled(on); }
    // The stages of the last frame, when measured.
    const RenderStageTimes& StageTimes() const { return stageTimes; }
    unsigned ConvertBumpToNormal(unsigned texture, const qvsdk::_vec2<int>& size);
    unsigned ConvertEnvToCubeMap(unsigned texture);
    // Renders the prefiltered levels of `cube` from its level 0, each rougher than
    // the one before. `uniformChain` selects the mode that renders the smallest
    // levels with the coarse sample rows and copies them up to levels 1 to 6.
    void GenerateIrradianceCubeMipmaps(unsigned cube, const qvsdk::_vec2<int>& faceSize,
                                       GLenum format, bool uniformChain);
    // The direction of face `face`'s first texel corner and its steps across the
    // face; a face outside 0 to 5 leaves the outputs as they are.
    static void GetEnvCubeCoords(int face, qvsdk::vec4& initialCoord, qvsdk::vec4& coordIncX,
                                 qvsdk::vec4& coordIncY);

    // Deletes the fixed objects the renderer made itself.
    void Unload();

private:
    friend struct renderer_test_access;
    friend struct pipeline_test_access;

    GLuint BuildProgram(const ShaderSources::table& sources, std::size_t firstEntry);
    void CreateUniformBuffers();
    void CreateFullScreenQuad();
    void CreatePrograms(const ShaderSources::table& sources);
    void CreateKernels(const ShaderSources::table& sources);
    // Raises request_exception for an output the framebuffers or the OpenCL
    // output buffer cannot hold.
    void CheckOutputFits(const layer& output, std::uint8_t bytesPerChannel) const;
    // Leaves OutputRender nothing to write until ResizeBuffers makes a new set.
    void DropOutputObjects();
    // The multisample and accumulation targets of `size` at `samples`, in place
    // of the ones before.
    void MakeFrameTargets(const qvsdk::_vec2<int>& size, unsigned samples);
    // The single-sample texture a motion-blur pass is resolved into before it is
    // blended: made at the first such pass, as a frame of one pass never needs it.
    void EnsureResolveTarget();
    // OutputRender's work, without the report of its time.
    void WriteOutput(float inverseGamma);
    // Forgets the framebuffers, the output objects and the frame's records, so
    // that the next frame makes its own.
    void ForgetFrame();
    void SetOutputLevels(cl_kernel kernel, std::uint8_t bytesPerChannel, float exponent);
    struct output_levels;
    static ClMemHandle MakeOutputLevelsBuffer(const cl_device& device, std::uint8_t bytesPerChannel);
    // The kept table of the exponent, or the least recently used one rebuilt for it.
    output_levels& LevelsFor(std::uint8_t bytesPerChannel, float exponent);
    // The GPU work of LoadLayer, ConvertBumpToNormal and ConvertEnvToCubeMap.
    GLuint UploadLayer(const layer& source, std::uint64_t bufferBytes);
    GLuint DrawNormalMap(GLuint bump, const qvsdk::_vec2<int>& size);
    GLuint DrawEnvironmentCube(GLuint source);
    GlTextureHandle MipmappedCopy(GLuint cube, const qvsdk::_vec2<int>& faceSize, GLenum format);

    std::unique_ptr<GlContext> glContext;
    std::unique_ptr<ClContext> clContext;
    std::unique_ptr<FramebufferManager> framebufferManager;
    std::unique_ptr<ShaderManager> shaderManager;
    std::unique_ptr<TextureManager> textureManager;

    render_data renderData;
    unsigned sampleCount = 0;
    render_properties renderProperties;
    qvsdk::_vec2<int> bufferSize{0, 0};
    unsigned bufferSamples = 0;
    // The time PrepareFrame spent on targets the next frame finds, shown in its buffers stage.
    double preparedMilliseconds = 0.0;
    GLuint accumulationFramebuffer = 0;
    GLuint multisampleFramebuffer = 0;
    GLuint resolveFramebuffer = 0;
    render_target multisampleColor;
    render_target accumulationColor;
    render_target resolveColor;
    GlVertexArrayHandle quadVertexArray;
    GlBufferHandle quadVertexBuffer;
    GLuint copyProgram = 0;  // programs and kernels are owned by the shader manager
    GlBufferHandle transformBuffer;
    GlBufferHandle lightsBuffer;
    GLuint modelProgram = 0;
    GLuint bumpProgram = 0;
    GLuint cubeProgram = 0;
    GLuint prefilterProgram = 0;
    GLuint cubeLevelProgram = 0;
    // 64 bits: row bytes times height passes 4 GiB for large float outputs.
    std::uint64_t outputBufferSize = 0;
    ClMemHandle outputBuffer;
    ClMemHandle outputImage;
    // "input" for 32, 16 and 8 bits per channel, then "output" for 32, 16 and 8.
    std::array<cl_kernel, 6> kernels{};
    // The output kernel's level thresholds of the 16 and 8-bit depths
    // (output_levels.h), each with the exponent it holds them for (NaN: none).
    // The last few exponents' tables are kept, so that frames that go back to
    // a gamma (scrubbing an animated one) do not build its table again.
    static constexpr std::size_t KeptOutputLevelTables = 4;
    struct output_levels {
        ClMemHandle buffer;  // made on first use, but the first of each depth
        float exponent;
        std::uint64_t lastUse = 0;
    };
    std::array<std::array<output_levels, KeptOutputLevelTables>, 2> outputLevels{};
    std::uint64_t outputLevelUses = 0;
    // The current frame's stage times, when the process asks for them.
    RenderStageTimes stageTimes;
};
