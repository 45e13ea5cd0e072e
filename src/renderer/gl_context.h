#pragma once

#ifdef _WIN32
#include "src/renderer/windows/wgl_handles.h"
#else
#include "src/renderer/macos/cgl_handles.h"
#endif

// The render thread's OpenGL 4.1 core context with its entry points loaded.
// Created, used and destroyed on the render thread; the constructor leaves it
// current there. Failures are std::runtime_error with fixed messages; one the
// system can explain (the hidden window on Windows) adds the system's reason.
class GlContext {
public:
    GlContext();
    ~GlContext();

    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Makes the context current on the calling thread; true on success.
    bool SetContext();
    void UnsetContext();
    // The context has no window; rendering goes to framebuffer objects.
    void SwapBuffers();

private:
#ifdef _WIN32
    WindowHandle window;
    DeviceContextHandle deviceContext;
    WglContextHandle context;
#else
    CglPixelFormatHandle pixelFormat;
    CglContextHandle context;
#endif
};

// Steps shared by every platform's context, run with the new context current.
// Raises "OpenGL context version below required 4.1" below 4.1.
void RequireOpenGl41();
// Raises "failed to initialize glew".
void LoadOpenGlEntryPoints();
