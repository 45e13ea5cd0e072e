/*
 * Makes the OpenGL objects that the shader tests draw with: linked programs, float textures, cube
 * maps of plain colours and an offscreen float target. All of it needs a current context whose
 * entry points are loaded. A FloatTarget draws into a texture from MakeTexture2D; Clear leaves it
 * bound for the next draw, and Read then copies the pixels back.
 */
#include "tests/shaders/gl_test_objects.h"

namespace {

// Appends to *log instead of replacing it, so the messages of both stages can stand side by side.
// The text must be zero-terminated: a view cut out of a longer string would be compiled past its
// end.
GlShaderHandle CompileStage(GLenum stage, std::string_view text, std::string* log)
{
    GlShaderHandle shader(glCreateShader(stage));
    // Read up to the terminating zero, as the renderer hands the texts over.
    const GLchar* source = text.data();
    glShaderSource(shader.get(), 1, &source, nullptr);
    glCompileShader(shader.get());
    GLint status = GL_FALSE;
    glGetShaderiv(shader.get(), GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        GLint length = 0;
        glGetShaderiv(shader.get(), GL_INFO_LOG_LENGTH, &length);
        std::string text(static_cast<std::size_t>(length), '\0');
        glGetShaderInfoLog(shader.get(), length, nullptr, text.data());
        *log += (stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + text;
        return {};
    }
    return shader;
}

} // namespace

GlProgramHandle LinkProgram(std::string_view vertex, std::string_view fragment, std::string* log)
{
    GlShaderHandle vertexShader = CompileStage(GL_VERTEX_SHADER, vertex, log);
    // Both stages are compiled before either is checked, so one run reports the errors of both.
    GlShaderHandle fragmentShader = CompileStage(GL_FRAGMENT_SHADER, fragment, log);
    if (!vertexShader.get() || !fragmentShader.get())
        return {};
    GlProgramHandle program(glCreateProgram());
    glAttachShader(program.get(), vertexShader.get());
    glAttachShader(program.get(), fragmentShader.get());
    // The output location takes effect at link time, so it has to be set before glLinkProgram.
    glBindFragDataLocation(program.get(), 0, "outColor");
    glLinkProgram(program.get());
    GLint status = GL_FALSE;
    glGetProgramiv(program.get(), GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program.get(), GL_INFO_LOG_LENGTH, &length);
        std::string text(static_cast<std::size_t>(length), '\0');
        glGetProgramInfoLog(program.get(), length, nullptr, text.data());
        *log += "link: " + text;
        return {};
    }
    return program;
}

// A non-empty texels must hold width * height entries, since the upload reads that many, starting
// with the bottom row.
GlTextureHandle MakeTexture2D(int width, int height, const std::vector<Rgba>& texels, GLenum filter)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    GlTextureHandle texture(name);
    // Leaves the caller's binding of the active unit as it was.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter wants mipmaps, and with the single level made here the texture
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return texture;
}

GlTextureHandle MakeUniformCube(int size, const std::vector<Rgba>& levelColours)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    GlTextureHandle cube(name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    // Each level halves the size down to 1: size 8 with four colours gives faces of 8, 4, 2 and 1
    // texels.
    for (std::size_t level = 0; level < levelColours.size(); ++level, size = size > 1 ? size / 2 : 1) {
        const std::vector<Rgba> texels(static_cast<std::size_t>(size * size), levelColours[level]);
        for (int face = 0; face < 6; ++face)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), static_cast<GLint>(level),
                         GL_RGBA32F, size, size, 0, GL_RGBA, GL_FLOAT, texels.data());
    }
    // Ends the mipmap chain at the last level given; otherwise a chain that stops before 1 by 1
    // would leave the cube incomplete.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levelColours.size()) - 1);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return cube;
}

FloatTarget::FloatTarget(int width, int height)
    : width(width), height(height), texture(MakeTexture2D(width, height, {}, GL_NEAREST))
{
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    framebuffer = GlFramebufferHandle(name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.get(), 0);
    Bind();
}

void FloatTarget::Bind() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.get());
    glViewport(0, 0, width, height);
}

void FloatTarget::Clear(const Rgba& colour) const
{
    Bind();
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Binds the read framebuffer only, so the draw target stays as it was. The pixel at (x, y) is
// entry y * width + x.
std::vector<Rgba> FloatTarget::Read() const
{
    std::vector<Rgba> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer.get());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}
