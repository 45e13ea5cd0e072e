#pragma once

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "qvsdk/utils/vector_math.h"

// A render texture or renderbuffer made by the FramebufferManager.
struct render_target {
    std::uint32_t id = 0;
    std::uint32_t type = 0;  // 0 a texture, 1 a renderbuffer
    bool multisampled = false;
};

// The limits of a context that the framebuffer manager checks requests against.
struct framebuffer_limits {
    bool multisampleTextures = false;  // multisample textures are supported
    GLint maxSamples = 0;              // for renderbuffers
    GLint maxColorTextureSamples = 0;  // for colour textures
    GLint maxRenderbufferSize = 0;
    GLint maxTextureSize = 0;

    // Those of the current context.
    static framebuffer_limits OfCurrentContext();
};

// Makes the framebuffers, colour textures and renderbuffers the renderer draws
// into, checks each request against the context's limits, and owns all of them
// until they are deleted through it. Render thread only, context current.
// Refusals are std::runtime_error with fixed messages and create no object.
//
// Textures and renderbuffers get one sample count for one request: attachments
// of one framebuffer must agree on it, so both are clamped to the smaller of
// the two sample limits.
class FramebufferManager {
public:
    FramebufferManager();
    // Limits no larger than the context's, as a device with other limits has.
    explicit FramebufferManager(const framebuffer_limits& limits);
    ~FramebufferManager();

    FramebufferManager(const FramebufferManager&) = delete;
    FramebufferManager& operator=(const FramebufferManager&) = delete;

    GLuint CreateFrameBuffer();
    // The sample count is clamped to the context's limits; 0 makes a plain
    // two-dimensional texture with linear filtering and clamp-to-edge wrapping.
    render_target CreateRenderTexture(const qvsdk::_vec2<int>& size, GLenum format, int samples);
    render_target CreateRenderBuffer(const qvsdk::_vec2<int>& size, GLenum format, int samples);
    // Leaves the framebuffer unbound when it is complete; raises otherwise.
    void AttachRenderTarget(GLuint framebuffer, GLenum attachment, const render_target& target);

    // The widest and tallest target that is both a texture and a renderbuffer.
    GLint GetMaxTargetSize() const { return std::min(maxTextureSize, maxRenderbufferSize); }

    void DestroyAll();
    void DestroyFrameBuffer(GLuint framebuffer);
    void DestroyRenderTexture(GLuint texture);
    void DestroyRenderBuffer(GLuint renderbuffer);

private:
    // The request clamped to what both textures and renderbuffers can have.
    int SupportedSamples(int requested) const;

    std::vector<GLuint> framebuffers;
    std::vector<GLuint> renderTextures;
    std::vector<GLuint> renderbuffers;
    bool multisampleTextures = false;
    GLint maxSamples = 0;
    GLint maxColorTextureSamples = 0;
    GLint maxRenderbufferSize = 0;
    GLint maxTextureSize = 0;
};
