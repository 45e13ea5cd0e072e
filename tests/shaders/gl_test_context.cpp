/*
 * Creates an OpenGL context without a window and loads the entry points through GLEW, throwing
 * when a step fails. The context has to be current before glewInit, which looks up functions
 * through it.
 */
#include "tests/shaders/gl_test_context.h"

#include <GL/glew.h>

#include <stdexcept>
#include <string>

GlTestContext::GlTestContext()
{
    const CGLPixelFormatAttribute attributes[] = {
        kCGLPFAOpenGLProfile,
        static_cast<CGLPixelFormatAttribute>(kCGLOGLPVersion_GL4_Core),
        static_cast<CGLPixelFormatAttribute>(0),
    };
    CGLPixelFormatObj format = nullptr;
    GLint formatCount = 0;
    if (CGLChoosePixelFormat(attributes, &format, &formatCount) != kCGLNoError || !format)
        throw std::runtime_error("no OpenGL 4.1 core pixel format");
    pixelFormat.reset(format);

    CGLContextObj made = nullptr;
    if (CGLCreateContext(pixelFormat.get(), nullptr, &made) != kCGLNoError || !made)
        throw std::runtime_error("no OpenGL 4.1 core context");
    context.reset(made);
    if (CGLSetCurrentContext(context.get()) != kCGLNoError)
        throw std::runtime_error("the OpenGL context cannot be made current");

    // A core profile has no single extension string, so GLEW is told to load entry points without
    // relying on it.
    glewExperimental = GL_TRUE;
    const GLenum status = glewInit();
    if (status != GLEW_OK)
        throw std::runtime_error("glewInit failed with " + std::to_string(status));
}
