#pragma once

#include <GL/glew.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Move-only owner of one OpenGL object name.
template <void (*Delete)(GLuint)>
class GlName {
public:
    GlName() = default;
    explicit GlName(GLuint name) : name(name) {}
    ~GlName() { reset(); }
    GlName(GlName&& other) noexcept : name(std::exchange(other.name, 0)) {}
    GlName& operator=(GlName&& other) noexcept
    {
        if (this != &other) {
            reset();
            name = std::exchange(other.name, 0);
        }
        return *this;
    }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;

    GLuint get() const { return name; }

private:
    void reset()
    {
        if (name)
            Delete(name);
        name = 0;
    }

    GLuint name = 0;
};

void DeleteGlProgram(GLuint name);
void DeleteGlShader(GLuint name);
void DeleteGlTexture(GLuint name);
void DeleteGlBuffer(GLuint name);
void DeleteGlFramebuffer(GLuint name);
void DeleteGlVertexArray(GLuint name);

using GlProgram = GlName<DeleteGlProgram>;
using GlShader = GlName<DeleteGlShader>;
using GlTexture = GlName<DeleteGlTexture>;
using GlBuffer = GlName<DeleteGlBuffer>;
using GlFramebuffer = GlName<DeleteGlFramebuffer>;
using GlVertexArray = GlName<DeleteGlVertexArray>;

// Compiles and links a vertex and a fragment text the way the renderer does
// ("outColor" bound to output 0). On failure returns no program and puts the
// compile or link log into *log.
GlProgram LinkProgram(std::string_view vertex, std::string_view fragment, std::string* log);

using Rgba = std::array<float, 4>;

GlTexture MakeTexture2D(int width, int height, const std::vector<Rgba>& texels, GLenum filter);

// A cube texture of size by size faces, one colour per level from level 0 on,
// trilinear between levels.
GlTexture MakeUniformCube(int size, const std::vector<Rgba>& levelColours);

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
    GlTexture texture;
    GlFramebuffer framebuffer;
};
