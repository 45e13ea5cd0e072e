// The frame pipeline: framebuffers sized to the host's output, the camera and
// light blocks, the sphere pass, the running average of the passes and the
// conversion of that average into the host's pixel buffer. Render thread only.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include <CL/cl_gl.h>

#include "qvsdk/utils/scope_guard.h"
#include "src/renderer/cl_errors.h"
#include "src/renderer/cl_gl_acquire.h"
#include "src/renderer/gl_errors.h"
#include "src/renderer/host_pixels.h"
#include "src/renderer/output_levels.h"
#include "src/renderer/output_render_timing.h"
#include "src/renderer/renderer.h"
#include "src/renderer/request_exception.h"

namespace {

// Sizes the array in lights_block, so a change alters the 672 bytes that the shader block and
// LightsBlockBytes share.
constexpr int MaxLights = 8;
constexpr int AmbientLight = 3;
constexpr int SpotLight = 1;
constexpr float DegreesToRadians = 0.017453292f;

// Images of the uniform blocks in standard layout 140.
struct transform_block {
    float viewMatrix[16];
    float projMatrix[16];
    float viewSize[2];
    // Fills the block up to a multiple of 16 bytes: 128 + 8 + 8 = 144.
    float padding[2];
};
static_assert(sizeof(transform_block) == 144, "TransformMatrices is 144 bytes");

// Three vectors take 48 bytes and five scalars 20, 68 together; the padding brings that to 80,
// because array elements in this layout start at multiples of 16.
struct light_record {
    float position[4];
    float direction[4];
    float color[4];
    std::int32_t lightType;
    std::int32_t falloffType;
    float falloff;
    float spotConeCos;
    float spotFeather;
    std::int32_t padding[3];
};
static_assert(sizeof(light_record) == 80, "a light record is 80 bytes");

struct lights_block {
    std::int32_t numLights;
    // The vector after the count must start at a multiple of 16 bytes, so 12 bytes are skipped.
    std::int32_t padding[3];
    float ambientLights[4];
    light_record lights[MaxLights];
};
static_assert(sizeof(lights_block) == 672, "Lights is 672 bytes");

void CopyVec4(float* target, const qvsdk::vec4& value)
{
    target[0] = value.x;
    target[1] = value.y;
    target[2] = value.z;
    target[3] = value.w;
}

// A name the program does not use gives -1, which the glUniform calls ignore. Those calls write to
// the program in use, so a caller of the setters below must have made this program current.
GLint Location(GLuint program, const char* name)
{
    return glGetUniformLocation(program, name);
}

void SetFloat(GLuint program, const char* name, float value)
{
    glUniform1f(Location(program, name), value);
}

void SetInt(GLuint program, const char* name, GLint value)
{
    glUniform1i(Location(program, name), value);
}

void SetVec2(GLuint program, const char* name, float x, float y)
{
    glUniform2f(Location(program, name), x, y);
}

void SetVec4(GLuint program, const char* name, const qvsdk::vec4& value)
{
    glUniform4f(Location(program, name), value.x, value.y, value.z, value.w);
}

void SetMat4(GLuint program, const char* name, const qvsdk::mat4& value)
{
    glUniformMatrix4fv(Location(program, name), 1, GL_FALSE, value.m);
}

// Moves the element at 4c + r to 4r + c, so element 12 (column 3, row 0) lands at 3.
qvsdk::mat4 Transposed(const qvsdk::mat4& matrix)
{
    qvsdk::mat4 result;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row)
            result[4 * row + column] = matrix[4 * column + row];
    }
    return result;
}

// Normals follow the inverse transpose of the model's linear part.
qvsdk::mat4 NormalMatrix(const qvsdk::mat4& modelMatrix)
{
    qvsdk::mat4 linear = modelMatrix;
    // With column-major matrices, elements 12 to 14 are the translation, which must not move a
    // direction. A model stretched by 2 along x then gets 0.5 there, which keeps normals
    // perpendicular to the stretched surface. The linear part has to be invertible.
    linear[12] = linear[13] = linear[14] = 0.0f;
    return Transposed(qvsdk::inverse(linear));
}

// Linear up to 1 and exponential above it, with both parts meeting at 1: 0.5 gives 0.5, 1 gives 1,
// and 3 gives 2 to the power 3, which is 8.
float ShadowLightContrast(float c)
{
    return std::pow(2.0f, std::max(c - 1.0f, 0.0f) * 1.5f) * std::min(c, 1.0f);
}

// Falls with the square of 1 - f, from 65 at 0 through 17 at 0.5 to 1 at 1, so a larger feathering
// gives a smaller number.
float BoxFeathering(float f)
{
    return (1.0f - f) * (1.0f - f) * 64.0f + 1.0f;
}

// Texture 0 clears the unit and stops there, since the parameters would otherwise land on the
// default texture. Wrap modes are stored in the texture object, not in the unit, so they are set
// again for each draw in case another material left different ones. The unit stays active on
// return.
void BindMap(GLenum unit, GLenum target, GLuint texture, GLint wrap, bool wrapR)
{
    glActiveTexture(unit);
    glBindTexture(target, texture);
    if (texture == 0)
        return;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    if (wrapR)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
}

// Needs the program in use. Most values go through unchanged; the shadow light contrast, the
// feathering, the UV rotation and the green sign are worked out here, so the shader receives
// factors and not the settings themselves.
void SetMaterialUniforms(GLuint program, const material_properties& material)
{
    SetVec4(program, "modelColor", material.modelColor);
    SetInt(program, "uvType", material.uvType);
    SetFloat(program, "edgeFeather", material.edgeFeather);
    SetFloat(program, "edgeShrink", material.edgeShrink);
    SetFloat(program, "diffuseGamma", material.diffuseGamma);
    SetFloat(program, "glossinessGamma", material.glossinessGamma);
    SetFloat(program, "illuminationGamma", material.illuminationGamma);
    SetFloat(program, "environmentGamma", material.environmentGamma);
    // The texture names themselves: non-zero means the map is used.
    SetInt(program, "useDiffuseTexture", static_cast<GLint>(material.diffuseTexture));
    SetInt(program, "useGlossinessTexture", static_cast<GLint>(material.glossinessTexture));
    SetInt(program, "useIlluminationTexture", static_cast<GLint>(material.illuminationTexture));
    SetInt(program, "useNormalTexture", static_cast<GLint>(material.bumpTexture));
    SetInt(program, "useEnvironmentTexture", static_cast<GLint>(material.environmentTexture));
    SetFloat(program, "diffuseBlend", material.diffuseBlend);
    SetFloat(program, "diffuseBrightness", material.diffuseBrightness);
    SetFloat(program, "glossinessBrightness", material.glossinessBrightness);
    SetFloat(program, "illuminationBrightness", material.illuminationBrightness);
    SetFloat(program, "environmentBrightness", material.environmentBrightness);
    SetFloat(program, "ambientAmount", material.ambient);
    SetFloat(program, "diffuseAmount", material.diffuse);
    SetFloat(program, "glossinessAmount", material.glossiness);
    SetFloat(program, "specularAmount", material.specular);
    SetFloat(program, "reflectivityAmount", material.reflectivity);
    SetVec4(program, "illuminationColor", material.illuminationColor);
    SetFloat(program, "normalAmount", material.bumpIntensity);
    // A factor for the green channel: -1 flips it, 1 keeps it.
    SetFloat(program, "normalInvertGreen", material.flipNormalChannels ? -1.0f : 1.0f);
    SetFloat(program, "clipLighting", material.bumpFalloff);
    SetMat4(program, "environmentRotation", qvsdk::to_mat4(material.environmentRotation));
    SetFloat(program, "illuminationFresnel", material.fresnel);
    SetFloat(program, "illuminationFresnelBias", material.fresnelBias);
    SetFloat(program, "illuminationShadowLight", material.shadowLight);
    SetFloat(program, "illuminationShadowLightContrast", ShadowLightContrast(material.shadowLightContrast));
    SetFloat(program, "illuminationShadowLightExpand", material.shadowLightExpansion);
    SetFloat(program, "illuminationBumpInfluence", material.bumpInfluence);
    SetFloat(program, "uvFeathering", BoxFeathering(material.uvFeathering));
    SetVec2(program, "uvRepeat", material.uvRepeat.x, material.uvRepeat.y);
    SetVec2(program, "uvOffset", material.uvOffset.x, material.uvOffset.y);
    // The angle is taken in radians, as it reaches cos and sin unconverted, unlike the cone angle
    // in SetLights. The shader gets the pair (cos, sin), so no rotation is sent as (1, 0).
    SetVec2(program, "uvRotation", std::cos(material.uvRotation), std::sin(material.uvRotation));
    SetInt(program, "unlitMode", material.unlitOnly ? 1 : 0);
    SetInt(program, "flattenBottom", material.hemisphere ? 1 : 0);
}

}  // namespace

// Makes just the targets. InputRender then finds the size and samples unchanged and skips that
// work in ResizeBuffers, but still makes the output image and buffer, because they were dropped
// here.
void Renderer::PrepareFrame(const qvsdk::_vec2<int>& size, unsigned samples)
{
    const GLint maxSize = framebufferManager->GetMaxTargetSize();
    if (size.x < 1 || size.y < 1 || size.x > maxSize || size.y > maxSize)
        return;
    if (size.x == bufferSize.x && size.y == bufferSize.y && samples == bufferSamples)
        return;
    if (!glContext->SetContext())
        throw std::runtime_error("failed to make the OpenGL context current");
    const auto start = RenderStageTimes::clock::now();
    // The output objects belong to the targets that go.
    DropOutputObjects();
    MakeFrameTargets(size, samples);
    if (stageTimes.Enabled()) {
        // Drawing commands are queued, so without this wait the clock would show the time to issue
        // the work and not the time to do it.
        glFinish();
        const std::chrono::duration<double, std::milli> spent = RenderStageTimes::clock::now() - start;
        // Held until the next InputRender, which clears the stage times and then adds this. A
        // second preparation before that frame replaces the value.
        preparedMilliseconds = spent.count();
    }
}

void Renderer::InputRender(unsigned samples, const render_data& data)
{
    // Refused before the framebuffers change, so the next frame of a size the
    // device takes finds them as they were. The output objects go: they belong
    // to an earlier frame's output, which OutputRender must not write.
    try {
        CheckOutputFits(data.output, data.bytesPerChannel);
    } catch (...) {
        DropOutputObjects();
        throw;
    }
    // Stored after the check, so a refused request does not replace the data of the frame before.
    renderData = data;
    sampleCount = samples;
    if (!glContext->SetContext())
        throw std::runtime_error("failed to make the OpenGL context current");
    // Errors left by earlier work are not this frame's.
    ClearGlErrors();
    stageTimes.Clear();
    const auto start = RenderStageTimes::clock::now();
    // A frame that makes nothing has no buffers stage, not the cost of asking.
    if (ResizeBuffers())
        stageTimes.Add(render_stage::buffers, start, [] { glFinish(); });
    // The exchange leaves 0 behind, so the prepared time counts for one frame and not again for
    // the next.
    stageTimes.Add(render_stage::buffers, std::exchange(preparedMilliseconds, 0.0));
}

// WriteOutput tests the image and ResizeBuffers tests both image and size, so after this the first
// refuses and the second makes a new set.
void Renderer::DropOutputObjects()
{
    outputImage.reset();
    outputBuffer.reset();
    outputBufferSize = 0;
}

// Tests two separate limits: the largest side of an OpenGL target and the largest single OpenCL
// allocation. Both failures, and a byte count that cannot be worked out, come out as
// request_exception with the output's width and height in front.
void Renderer::CheckOutputFits(const layer& output, std::uint8_t bytesPerChannel) const
{
    const std::string pixels =
        "output of " + std::to_string(output.width) + " x " + std::to_string(output.height) + " pixels";
    const GLint maxSize = framebufferManager->GetMaxTargetSize();
    if (output.width > maxSize || output.height > maxSize) {
        throw request_exception(pixels + " is over the largest render target of " + std::to_string(maxSize) +
                                " x " + std::to_string(maxSize) + " pixels");
    }
    const std::uint64_t maxBufferBytes = MaxAllocationSize(*clContext->glDevice);
    std::uint64_t bytes = 0;
    try {
        // The widest possible limit is passed so that the comparison below decides, with a message
        // that gives both the bytes needed and the bytes allowed.
        bytes = HostBufferBytes(output, bytesPerChannel, std::numeric_limits<std::uint64_t>::max());
    } catch (const std::runtime_error& failure) {
        throw request_exception(pixels + ": " + failure.what());
    }
    if (bytes > maxBufferBytes) {
        throw request_exception(pixels + " needs " + std::to_string(bytes) + " bytes, over the largest buffer of " +
                                std::to_string(maxBufferBytes) + " bytes");
    }
}

// Destroys the whole old set before making the new one, so two frame-sized sets do not take memory
// together. The caller must have dropped the OpenCL image first, as it is made from the
// accumulation texture that goes away here.
void Renderer::MakeFrameTargets(const qvsdk::_vec2<int>& size, unsigned samples)
{
    // Until the new set stands, no later frame may take the old one for it.
    bufferSize = {0, 0};
    framebufferManager->DestroyAll();

    accumulationFramebuffer = framebufferManager->CreateFrameBuffer();
    // No multisampling: the average is what OpenCL reads, and it takes a plain 2D texture.
    accumulationColor = framebufferManager->CreateRenderTexture(size, GL_RGBA16F, 0);
    framebufferManager->AttachRenderTarget(accumulationFramebuffer, GL_COLOR_ATTACHMENT0, accumulationColor);

    // No depth buffer: the passes never test depth (the sphere's faces are
    // ordered by culling and the surface modes), and a frame-sized one
    // would only cost memory to clear.
    multisampleFramebuffer = framebufferManager->CreateFrameBuffer();
    multisampleColor = framebufferManager->CreateRenderTexture(size, GL_RGBA16F, static_cast<int>(samples));
    framebufferManager->AttachRenderTarget(multisampleFramebuffer, GL_COLOR_ATTACHMENT0, multisampleColor);

    // The old resolve target went with the others. Zero makes EnsureResolveTarget build one of the
    // new size when a pass needs it.
    resolveFramebuffer = 0;
    resolveColor = {};

    // Recorded last: if a creation above throws, the size stays 0 x 0, which matches no real
    // frame, and the next frame builds again.
    bufferSize = size;
    bufferSamples = samples;
}

// Works on two levels. A new size or sample count rebuilds the targets and the output objects; a
// new byte count alone rebuilds just the output objects. For example, 1080 rows going from 7680 to
// 8192 bytes each change the buffer from 8294400 to 8847360 bytes and leave the targets as they
// are. At an unchanged height an equal byte count means equal row bytes, so the kernels' row
// argument still holds.
bool Renderer::ResizeBuffers()
{
    const layer& output = renderData.output;
    const qvsdk::_vec2<int> size{output.width, output.height};
    // Without a complete set of output objects for this output, OutputRender
    // refuses rather than write pixels sized for another.
    qvsdk::scope_guard dropOutputOnFailure([this] { DropOutputObjects(); });
    const std::uint64_t bufferBytes =
        HostBufferBytes(output, renderData.bytesPerChannel, MaxAllocationSize(*clContext->glDevice));

    const bool rebuild =
        size.x != bufferSize.x || size.y != bufferSize.y || sampleCount != bufferSamples;
    if (!rebuild && outputImage && bufferBytes == outputBufferSize) {
        dropOutputOnFailure.dismiss();
        return false;
    }

    // Released before MakeFrameTargets deletes the texture it was made from.
    outputImage.reset();
    if (rebuild)
        MakeFrameTargets(size, sampleCount);

    // Zero until the new buffer exists, so a failure on the way leaves no size that a later frame
    // could match.
    outputBufferSize = 0;
    outputBuffer.reset();
    cl_device& device = *clContext->glDevice;
    cl_int status = CL_SUCCESS;
    // OpenCL reads the texture as OpenGL left it: nothing may be pending.
    glFinish();
    // OpenCL only reads the average: read-only lets a sharing implementation that
    // copies leave the texture alone when the image is released.
    outputImage.reset(clCreateFromGLTexture(device.context.get(), CL_MEM_READ_ONLY, GL_TEXTURE_2D, 0,
                                            accumulationColor.id, &status));
    ThrowOnClError(status, "failed to create output image");
    outputBuffer.reset(clCreateBuffer(device.context.get(), CL_MEM_READ_WRITE,
                                      static_cast<std::size_t>(bufferBytes), nullptr, &status));
    ThrowOnClError(status, "failed to create output buffer");
    outputBufferSize = bufferBytes;

    // Kernel arguments stay set between runs, so these three are set here and not per frame;
    // arguments 3 and 4, the exponent and its table, are set in WriteOutput. The three depths are
    // all served at once, because a frame may change its depth yet keep its byte count, and then
    // this code is not reached.
    const cl_mem image = outputImage.get();
    const cl_mem buffer = outputBuffer.get();
    const auto rowBytes = static_cast<cl_uint>(output.rowBytes);
    // The "input" kernels write their image, which a read-only one cannot be;
    // LoadLayer gives them theirs before each use.
    for (std::size_t depth = 0; depth < 3; ++depth) {
        cl_kernel out = kernels[3 + depth];
        ThrowOnClError(clSetKernelArg(out, 0, sizeof(cl_mem), &image), "failed to set kernel argument");
        ThrowOnClError(clSetKernelArg(out, 1, sizeof(cl_mem), &buffer), "failed to set kernel argument");
        ThrowOnClError(clSetKernelArg(out, 2, sizeof(cl_uint), &rowBytes), "failed to set kernel argument");
    }
    // Dismissed after the last argument is set, so a failure at any step above drops the objects
    // and OutputRender refuses the frame.
    dropOutputOnFailure.dismiss();
    return true;
}

// Keeps a copy as well as filling the uniform block, since RenderModel takes the eye position from
// it. The matrices are copied in their stored order, and the block replaces the whole buffer.
void Renderer::UpdateRenderProperties(const render_properties& properties)
{
    renderProperties = properties;
    transform_block block{};
    std::memcpy(block.viewMatrix, properties.viewMatrix.m, sizeof(block.viewMatrix));
    std::memcpy(block.projMatrix, properties.projectionMatrix.m, sizeof(block.projMatrix));
    block.viewSize[0] = properties.viewWidth;
    block.viewSize[1] = properties.viewHeight;
    glBindBuffer(GL_UNIFORM_BUFFER, transformBuffer.get());
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(block), &block);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

// Ambient lights are summed into one colour and take no slot; the others are packed from slot 0 in
// the order given. Two ambient lights around a spot light give numLights 1 and the sum of both
// ambient colours. An empty list gives 0 lights and a black ambient colour.
void Renderer::SetLights(const std::vector<light_properties>& lights)
{
    lights_block block{};
    int count = 0;
    for (const light_properties& light : lights) {
        if (light.type == AmbientLight) {
            block.ambientLights[0] += light.color.x;
            block.ambientLights[1] += light.color.y;
            block.ambientLights[2] += light.color.z;
            block.ambientLights[3] += light.color.w;
            continue;
        }
        // The index counts stored lights, not list positions, so skipped ambient lights leave no
        // gap. It stays below MaxLights because the loop ends when the last slot is filled.
        light_record& record = block.lights[count];
        CopyVec4(record.position, light.position);
        CopyVec4(record.direction, light.direction);
        CopyVec4(record.color, light.color);
        record.lightType = light.type;
        record.falloffType = light.falloffType;
        record.falloff = light.falloff;
        if (light.type == SpotLight) {
            // The cone angle is the full opening in degrees, and the cosine is of half of it: 60
            // degrees gives cos 30, about 0.866. Other light types keep the zeros the block began
            // with.
            record.spotConeCos = std::cos(light.coneAngle * DegreesToRadians * 0.5f);
            record.spotFeather = light.coneFeather;
        }
        // Later lights, ambient ones included, are not read.
        if (++count == MaxLights)
            break;
    }
    block.numLights = count;
    glBindBuffer(GL_UNIFORM_BUFFER, lightsBuffer.get());
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(block), &block);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

// Starts a pass: it clears the multisample target to transparent black, so models of the pass
// before do not show through. It also binds the two uniform buffers to points 0 and 1, which the
// model program reads.
void Renderer::PreRender()
{
    const auto start = RenderStageTimes::clock::now();
    glBindFramebuffer(GL_FRAMEBUFFER, multisampleFramebuffer);
    glViewport(0, 0, renderData.output.width, renderData.output.height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Clockwise triangles count as front faces, and the culling in RenderModel rests on this
    // setting.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, transformBuffer.get());
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, lightsBuffer.get());
    stageTimes.Add(render_stage::draw, start, [] { glFinish(); });
}

// Mode 1 draws both sides, mode 3 the back faces alone, and other modes the front faces alone.
// Mode 1 calls this method once with a copy set to mode 3, so the recursion ends after one step,
// and then goes on to draw the front faces itself.
void Renderer::RenderModel(const model_ref& model, const qvsdk::mat4& modelMatrix,
                           const material_properties& material)
{
    const auto start = RenderStageTimes::clock::now();
    glDepthMask(GL_FALSE);
    if (material.surfaceMode == 1) {
        // Back faces first, then the front faces blended over them.
        material_properties backFaces = material;
        backFaces.surfaceMode = 3;
        RenderModel(model, modelMatrix, backFaces);
        // Turned on after the inner call, because that call ends by turning blending off. Back
        // faces are thus written unblended and front faces blended.
        glEnable(GL_BLEND);
        // Alpha has its own factors so that coverage adds up: a front of 0.5 over a back of 0.5
        // gives 0.5 + 0.5 * 0.5 = 0.75. With the colour factors it would come out as 0.5.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    // Culling names the side that is left out, so mode 3 culls the front to show the back.
    glCullFace(material.surfaceMode == 3 ? GL_FRONT : GL_BACK);

    glBindFramebuffer(GL_FRAMEBUFFER, multisampleFramebuffer);
    glViewport(0, 0, renderData.output.width, renderData.output.height);
    glEnable(GL_CULL_FACE);
    glEnable(GL_MULTISAMPLE);

    glUseProgram(modelProgram);
    glBindVertexArray(model.vertexArray);

    const GLint wrap = material.uvMode == 1 ? GL_REPEAT : GL_MIRRORED_REPEAT;
    // The units follow the sampler numbers set in CreatePrograms. A map that is not used is bound
    // as 0, which also removes the map of the model drawn before.
    BindMap(GL_TEXTURE0, GL_TEXTURE_2D, material.diffuseTexture, wrap, false);
    BindMap(GL_TEXTURE1, GL_TEXTURE_2D, material.glossinessTexture, wrap, false);
    BindMap(GL_TEXTURE2, GL_TEXTURE_2D, material.illuminationTexture, wrap, false);
    BindMap(GL_TEXTURE3, GL_TEXTURE_2D, material.bumpTexture, wrap, false);
    // A cube map has a third coordinate, so its R wrap is set too.
    BindMap(GL_TEXTURE4, GL_TEXTURE_CUBE_MAP, material.environmentTexture, GL_REPEAT, true);
    glActiveTexture(GL_TEXTURE0);

    SetMat4(modelProgram, "modelMatrix", modelMatrix);
    SetMat4(modelProgram, "normalMatrix", NormalMatrix(modelMatrix));
    const qvsdk::vec4& eye = renderProperties.eyePosition;
    glUniform3f(Location(modelProgram, "eyePosition"), eye.x, eye.y, eye.z);
    SetMaterialUniforms(modelProgram, material);

    // The null pointer is an offset of 0 into the index buffer that the vertex array holds, not a
    // missing list.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(model.indexCount), GL_UNSIGNED_INT, nullptr);

    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glUseProgram(0);
    stageTimes.Add(render_stage::draw, start, [] { glFinish(); });
}

// The members are set after the creations and the attachment, so a failure leaves the framebuffer
// at 0 and the next blended pass tries again. The size is that of the current targets.
void Renderer::EnsureResolveTarget()
{
    if (resolveFramebuffer != 0)
        return;
    const GLuint framebuffer = framebufferManager->CreateFrameBuffer();
    const render_target color = framebufferManager->CreateRenderTexture(bufferSize, GL_RGBA16F, 0);
    framebufferManager->AttachRenderTarget(framebuffer, GL_COLOR_ATTACHMENT0, color);
    resolveFramebuffer = framebuffer;
    resolveColor = color;
}

// Folds the finished pass into the running average. Weight 1 resolves straight over the old
// average; another weight resolves into a texture first and then blends that in. Weights of 1, 1/2
// and 1/3 count three passes equally: values 0.3, 0.6 and 0.9 give 0.3, then 0.45, then 0.6. A
// frame's first pass needs weight 1, as the target still holds older contents.
void Renderer::BlendToFrameBuffer(float weight)
{
    const auto start = RenderStageTimes::clock::now();
    const bool replace = weight == 1.0f;
    if (!replace)
        EnsureResolveTarget();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampleFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, replace ? accumulationFramebuffer : resolveFramebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // Copying from a multisample to a single-sample framebuffer merges the samples of each pixel.
    // The two rectangles must be the same size for that. A blit replaces and cannot blend, hence
    // the extra texture for other weights.
    glBlitFramebuffer(0, 0, bufferSize.x, bufferSize.y, 0, 0, bufferSize.x, bufferSize.y,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);

    if (!replace) {
        // accumulation = (1 - w) accumulation + w pass, in every channel.
        glBindFramebuffer(GL_FRAMEBUFFER, accumulationFramebuffer);
        glDisable(GL_MULTISAMPLE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glViewport(0, 0, renderData.output.width, renderData.output.height);
        glEnable(GL_BLEND);
        glBlendFunc(GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR);
        // The constant colour is the w of the formula above, with the weight in all four channels
        // so that alpha is averaged like the colours.
        glBlendColor(weight, weight, weight, weight);
        glUseProgram(copyProgram);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, resolveColor.id);
        glBindVertexArray(quadVertexArray.get());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindVertexArray(0);
        glUseProgram(0);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // OpenCL reads the average next.
    glFinish();
    // The finish step is empty because the wait has just been done, measured or not.
    stageTimes.Add(render_stage::resolve, start, [] {});
}

// The 32-bit kernel reads no thresholds; it is given the 8-bit table to fill its argument.
void Renderer::SetOutputLevels(cl_kernel kernel, std::uint8_t bytesPerChannel, float exponent)
{
    // No table is looked up for 4 bytes per channel, nor for an exponent that OutputLevelsServe
    // turns down.
    const bool served = bytesPerChannel != 4 && OutputLevelsServe(exponent);
    // Without a table of its own the kernel gets the first buffer of the depth, which
    // CreateKernels made, whatever it holds at the time.
    const output_levels& levels =
        served ? LevelsFor(bytesPerChannel, exponent) : outputLevels[bytesPerChannel == 2 ? 0 : 1][0];
    const cl_mem buffer = levels.buffer.get();
    // Set for each frame, since the exponent's table may sit in a different slot than the last one
    // used.
    ThrowOnClError(clSetKernelArg(kernel, 4, sizeof(cl_mem), &buffer), "failed to set kernel argument");
}

// Looks for the exponent among the depth's four slots and otherwise refills the slot with the
// lowest lastUse. After exponents A, B, C, D and then A again, a new E replaces B, since A's use
// is now the latest. The comparison is exact, so even a slightly different exponent gets its own
// table.
Renderer::output_levels& Renderer::LevelsFor(std::uint8_t bytesPerChannel, float exponent)
{
    auto& kept = outputLevels[bytesPerChannel == 2 ? 0 : 1];
    output_levels* chosen = &kept[0];
    for (output_levels& levels : kept) {
        if (levels.buffer && levels.exponent == exponent) {
            levels.lastUse = ++outputLevelUses;
            return levels;
        }
        // Entries never used come first, then the least recently used.
        if (levels.lastUse < chosen->lastUse)
            chosen = &levels;
    }
    if (!chosen->buffer)
        chosen->buffer = MakeOutputLevelsBuffer(*clContext->glDevice, bytesPerChannel);
    // Worked out before the slot is touched, so a failure here leaves the slot's old table usable.
    const std::vector<std::uint32_t> table = OutputLevelTable(bytesPerChannel, exponent);
    // While the buffer is being written it belongs to no exponent. If the write fails, NaN stays,
    // and a later frame cannot take the contents for a good table.
    chosen->exponent = std::numeric_limits<float>::quiet_NaN();
    // The write blocks, because the table is a local vector and is gone when this method returns.
    ThrowOnClError(clEnqueueWriteBuffer(clContext->glDevice->queue.get(), chosen->buffer.get(), CL_TRUE, 0,
                                        table.size() * sizeof(std::uint32_t), table.data(), 0, nullptr, nullptr),
                   "failed to write output levels");
    chosen->exponent = exponent;
    // One counter serves both depths. That does no harm, as just the order of uses within a depth
    // matters.
    chosen->lastUse = ++outputLevelUses;
    return *chosen;
}

// A frame that fails leaves through the exception, so no time is reported for it.
void Renderer::OutputRender(float inverseGamma)
{
    const auto start = std::chrono::steady_clock::now();
    WriteOutput(inverseGamma);
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    ReportOutputRenderTime(spent.count());
}

// Converts the average into the host's pixels: the level table is set, the shared image is
// acquired, the kernel fills the output buffer, the image is released and the buffer is read back.
// Needs InputRender to have made the output objects and BlendToFrameBuffer to have finished the
// average.
void Renderer::WriteOutput(float inverseGamma)
{
    const layer& output = renderData.output;
    // The image is missing after a refused InputRender or a failed ResizeBuffers, and then there
    // is nothing that matches the host's pixels.
    if (!output.pixels || !outputImage)
        throw std::runtime_error("no output buffer to render into");
    const std::int64_t pixelBytes = HostPixelBytes(renderData.bytesPerChannel);
    // A pass that failed would otherwise leave its stale pixels behind a success.
    ThrowOnGlError("failed to render frame");

    // Slots 3 to 5 hold the output kernels, after the three input kernels.
    cl_kernel kernel = kernels[3 + KernelDepthIndex(renderData.bytesPerChannel)];
    cl_command_queue queue = clContext->glDevice->queue.get();
    // Makes a measured stage wait for the queue; with measuring off it is not called, and the
    // steps simply queue up.
    const auto finishQueue = [queue] { clFinish(queue); };
    auto stageStart = RenderStageTimes::clock::now();
    SetOutputLevels(kernel, renderData.bytesPerChannel, inverseGamma);
    stageTimes.Add(render_stage::conversion, stageStart, finishQueue);
    stageStart = RenderStageTimes::clock::now();
    // OpenCL may use an image made from an OpenGL texture only between acquiring and releasing it,
    // so the kernel run has to stay between this line and Release.
    ClGlAcquire acquired(queue, outputImage.get());
    stageTimes.Add(render_stage::transfer, stageStart, finishQueue);
    stageStart = RenderStageTimes::clock::now();
    ThrowOnClError(clSetKernelArg(kernel, 3, sizeof(float), &inverseGamma),
                   "failed to set kernel argument");
    // One work item for each pixel; the null local size leaves the grouping to OpenCL.
    const std::size_t range[2] = {static_cast<std::size_t>(output.width),
                                  static_cast<std::size_t>(output.height)};
    ThrowOnClError(clEnqueueNDRangeKernel(queue, kernel, 2, nullptr, range, nullptr, 0, nullptr, nullptr),
                   "failed to run output kernel");
    stageTimes.Add(render_stage::conversion, stageStart, finishQueue);
    stageStart = RenderStageTimes::clock::now();
    // Released before the read-back, which needs only the buffer, so OpenGL can have its texture
    // again.
    acquired.Release();
    stageTimes.Add(render_stage::transfer, stageStart, finishQueue);
    stageStart = RenderStageTimes::clock::now();

    // Only the pixels of each row: the host's row padding is not ours to write.
    const std::size_t origin[3] = {0, 0, 0};
    // The first extent is in bytes and the second in rows. A row of 1920 pixels of 4 bytes copies
    // 7680 bytes, and if the host's rows are 8192 bytes apart, the last 512 of each keep what the
    // host had there.
    const std::size_t region[3] = {
        static_cast<std::size_t>(output.width * pixelBytes),
        static_cast<std::size_t>(output.height), 1};
    const auto rowBytes = static_cast<std::size_t>(output.rowBytes);
    // Buffer and host memory share the same row step, so each row lands where the kernel laid it
    // out. The call blocks, so the host's pixels are filled when it returns.
    ThrowOnClError(clEnqueueReadBufferRect(queue, outputBuffer.get(), CL_TRUE, origin, origin, region,
                                           rowBytes, 0, rowBytes, 0, output.pixels, 0, nullptr, nullptr),
                   "failed to read output buffer");
    ThrowOnClError(clFinish(queue), "failed to finish output render");
    // Nothing is left to wait for, as the queue was finished on the line before.
    stageTimes.Add(render_stage::readBack, stageStart, [] {});
}
