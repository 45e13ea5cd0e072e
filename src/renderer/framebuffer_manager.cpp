#include "src/renderer/framebuffer_manager.h"

#include <algorithm>
#include <stdexcept>

namespace {

void Forget(std::vector<GLuint>& names, GLuint name)
{
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

}  // namespace

framebuffer_limits framebuffer_limits::OfCurrentContext()
{
    framebuffer_limits limits;
    glGetIntegerv(GL_MAX_SAMPLES, &limits.maxSamples);
    glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &limits.maxColorTextureSamples);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limits.maxRenderbufferSize);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limits.maxTextureSize);
    limits.multisampleTextures = GLEW_ARB_texture_multisample != GL_FALSE;
    return limits;
}

FramebufferManager::FramebufferManager() : FramebufferManager(framebuffer_limits::OfCurrentContext()) {}

FramebufferManager::FramebufferManager(const framebuffer_limits& limits)
    : multisampleTextures(limits.multisampleTextures),
      maxSamples(limits.maxSamples),
      maxColorTextureSamples(limits.maxColorTextureSamples),
      maxRenderbufferSize(limits.maxRenderbufferSize),
      maxTextureSize(limits.maxTextureSize)
{
    framebuffers.reserve(10);
    renderTextures.reserve(10);
    renderbuffers.reserve(10);
}

FramebufferManager::~FramebufferManager()
{
    DestroyAll();
}

int FramebufferManager::SupportedSamples(int requested) const
{
    const int limit = std::min(static_cast<int>(maxSamples), static_cast<int>(maxColorTextureSamples));
    return std::max(0, std::min(requested, limit));
}

GLuint FramebufferManager::CreateFrameBuffer()
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    framebuffers.push_back(framebuffer);
    return framebuffer;
}

render_target FramebufferManager::CreateRenderTexture(const qvsdk::_vec2<int>& size, GLenum format,
                                                      int samples)
{
    samples = SupportedSamples(samples);
    if (samples > 0 && !multisampleTextures)
        throw std::runtime_error("render texture multi-sampling not supported");
    if (maxTextureSize < size.x || maxTextureSize < size.y)
        throw std::runtime_error("render texture size is over maximum supported size");

    GLuint texture = 0;
    glGenTextures(1, &texture);
    renderTextures.push_back(texture);

    if (samples == 0) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), size.x, size.y, 0, GL_RGBA,
                     GL_FLOAT, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, format, size.x, size.y, GL_TRUE);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    }
    return {texture, 0, samples > 0};
}

render_target FramebufferManager::CreateRenderBuffer(const qvsdk::_vec2<int>& size, GLenum format,
                                                     int samples)
{
    if (maxRenderbufferSize < size.x || maxRenderbufferSize < size.y)
        throw std::runtime_error("render buffer size is over maximum supported size");

    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    renderbuffers.push_back(renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    samples = SupportedSamples(samples);
    if (samples > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, size.x, size.y);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return {renderbuffer, 1, samples > 0};
}

void FramebufferManager::AttachRenderTarget(GLuint framebuffer, GLenum attachment,
                                            const render_target& target)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (target.type == 1)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, target.id);
    else
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment,
                               target.multisampled ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D,
                               target.id, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("failed to attach render target");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FramebufferManager::DestroyAll()
{
    if (!framebuffers.empty())
        glDeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
    if (!renderbuffers.empty())
        glDeleteRenderbuffers(static_cast<GLsizei>(renderbuffers.size()), renderbuffers.data());
    if (!renderTextures.empty())
        glDeleteTextures(static_cast<GLsizei>(renderTextures.size()), renderTextures.data());
    framebuffers.clear();
    renderbuffers.clear();
    renderTextures.clear();
}

void FramebufferManager::DestroyFrameBuffer(GLuint framebuffer)
{
    glDeleteFramebuffers(1, &framebuffer);
    Forget(framebuffers, framebuffer);
}

void FramebufferManager::DestroyRenderTexture(GLuint texture)
{
    glDeleteTextures(1, &texture);
    Forget(renderTextures, texture);
}

void FramebufferManager::DestroyRenderBuffer(GLuint renderbuffer)
{
    glDeleteRenderbuffers(1, &renderbuffer);
    Forget(renderbuffers, renderbuffer);
}
