#include <GL/glew.h>

#include <stdexcept>

#include "src/renderer/gl_context.h"

GlContext::GlContext()
{
    // The 3.2 core profile constant gives the system's newest core profile.
    const CGLPixelFormatAttribute attributes[] = {
        kCGLPFADepthSize,
        static_cast<CGLPixelFormatAttribute>(24),
        kCGLPFADoubleBuffer,
        kCGLPFAAccelerated,
        kCGLPFAOpenGLProfile,
        static_cast<CGLPixelFormatAttribute>(0x3200),
        static_cast<CGLPixelFormatAttribute>(0),
    };
    CGLPixelFormatObj format = nullptr;
    GLint formatCount = 0;
    if (CGLChoosePixelFormat(attributes, &format, &formatCount) != kCGLNoError || !format)
        throw std::runtime_error("failed to choose pixel format");
    pixelFormat.reset(format);

    CGLContextObj made = nullptr;
    if (CGLCreateContext(pixelFormat.get(), nullptr, &made) != kCGLNoError || !made)
        throw std::runtime_error("failed to create OpenGL 4.1 context");
    context.reset(made);

    if (!SetContext())
        throw std::runtime_error("failed to set OpenGL context");

    // On failure from here the holders make no context current and release the
    // context, then the pixel format.
    RequireOpenGl41();
    LoadOpenGlEntryPoints();
}

bool GlContext::SetContext()
{
    return CGLSetCurrentContext(context.get()) == kCGLNoError;
}

void GlContext::UnsetContext()
{
    CGLSetCurrentContext(nullptr);
}

void GlContext::SwapBuffers() {}
