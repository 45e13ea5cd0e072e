#pragma once

#include <GL/glew.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "src/renderer/gl_handles.h"

// Compiles and links a vertex and a fragment text the way the renderer does
// ("outColor" bound to output 0). On failure returns no program and puts the
// compile or link log into *log.
GlProgramHandle LinkProgram(std::string_view vertex, std::string_view fragment, std::string* log);

using Rgba = std::array<float, 4>;

GlTextureHandle MakeTexture2D(int width, int height, const std::vector<Rgba>& texels, GLenum filter);

// A cube texture of size by size faces, one colour per level from level 0 on,
// trilinear between levels.
GlTextureHandle MakeUniformCube(int size, const std::vector<Rgba>& levelColours);

// A float colour target of the given size, bound as the draw framebuffer with
// its viewport set.
class FloatTarget {
public:
    FloatTarget(int width, int height);

    void Bind() const;
    void Clear(const Rgba& colour) const;
    std::vector<Rgba> Read() const; // rows from the bottom, as OpenGL numbers them
    GLuint Texture() const { return texture.get(); }
    GLuint Framebuffer() const { return framebuffer.get(); }

    const int width;
    const int height;

private:
    GlTextureHandle texture;
    GlFramebufferHandle framebuffer;
};
