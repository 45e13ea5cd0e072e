/*
 * Allocates a texture's smaller levels, then renders them in order, each pass sampling the level
 * that the pass before it wrote. The sampling range therefore moves down together with the
 * attachment. The texture's range and anisotropy are put back before a failure is raised, so both
 * outcomes leave the same bindings.
 */
#include "src/renderer/mip_levels.h"

#include <algorithm>

#include "src/renderer/gl_handles.h"
#include "src/renderer/gpu_exception.h"

namespace {

// OpenGL's initial maximum level: every level may be sampled.
constexpr GLint AllLevels = 1000;

// Sampling reads only `level`, so the level below it can be drawn.
void SampleOnly(GLint level)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, level);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
}

}  // namespace

void DrawMipLevels(GLuint program, GLuint quadVertexArray, GLuint texture, int width, int height)
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    int levels = 0;
    // Halving the longer side counts the levels below 0: 5 x 3 goes 5, 2, 1, which makes two
    // levels, of 2 x 1 and 1 x 1.
    for (int size = std::max(width, height); size > 1; size /= 2)
        ++levels;
    for (int level = 1; level <= levels; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA16F, std::max(width >> level, 1), std::max(height >> level, 1),
                     0, GL_RGBA, GL_HALF_FLOAT, nullptr);
    }

    // Anisotropic filtering would widen the 2 x 2 footprint on some drivers.
    const bool anisotropic = GLEW_EXT_texture_filter_anisotropic;
    GLfloat anisotropy = 1.0f;
    if (anisotropic) {
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    const GlFramebufferHandle framebuffer(name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glUseProgram(program);
    glBindVertexArray(quadVertexArray);
    bool complete = true;
    // The first incomplete level ends the loop instead of throwing here, so the state is still
    // restored below.
    for (int level = 1; level <= levels && complete; ++level) {
        SampleOnly(level - 1);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (complete) {
            // The viewport has to follow the attached level's size, or the quad would not cover it
            // exactly.
            glViewport(0, 0, std::max(width >> level, 1), std::max(height >> level, 1));
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, AllLevels);
    if (anisotropic)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    if (!complete)
        throw gpu_exception("failed to attach mip level");
}
