#include <windows.h>

#include <GL/glew.h>

#include <stdexcept>

#include "src/renderer/gl_context.h"

namespace {

// Attribute names of WGL_ARB_create_context and its profile extension.
constexpr int ContextMajorVersion = 0x2091;
constexpr int ContextMinorVersion = 0x2092;
constexpr int ContextFlags = 0x2094;
constexpr int ContextProfileMask = 0x9126;
constexpr int ForwardCompatibleBit = 2;
constexpr int CoreProfileBit = 1;

using create_context_function = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

}  // namespace

GlContext::GlContext()
{
    // A hidden window of its own: the context needs a device context with a
    // pixel format, and rendering goes to framebuffer objects.
    window.reset(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr));
    if (!window)
        throw std::runtime_error("failed to create context window");
    deviceContext.reset({window.get(), GetDC(window.get())});
    const HDC dc = deviceContext.get().dc;

    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof(descriptor);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 32;
    descriptor.iLayerType = PFD_MAIN_PLANE;
    const int format = dc ? ChoosePixelFormat(dc, &descriptor) : 0;
    if (format == 0 || !SetPixelFormat(dc, format, &descriptor))
        throw std::runtime_error("failed to set pixel format");

    // The entry point that makes a core context is only reachable through a
    // current legacy context.
    WglContextHandle legacy(wglCreateContext(dc));
    if (!legacy || !wglMakeCurrent(dc, legacy.get()))
        throw std::runtime_error("failed to create context");
    auto createContext = reinterpret_cast<create_context_function>(
        reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
    if (!createContext)
        throw std::runtime_error("wglCreateContext not available");

    const int attributes[] = {ContextMajorVersion, 4, ContextMinorVersion, 1,
                              ContextFlags, ForwardCompatibleBit, ContextProfileMask, CoreProfileBit,
                              0};
    context.reset(createContext(dc, nullptr, attributes));
    if (!context)
        throw std::runtime_error("failed to create OpenGL 4.1 context");
    legacy.reset();

    if (!SetContext())
        throw std::runtime_error("failed to set OpenGL context");
    RequireOpenGl41();
    LoadOpenGlEntryPoints();
}

bool GlContext::SetContext()
{
    return wglMakeCurrent(deviceContext.get().dc, context.get()) != FALSE;
}

void GlContext::UnsetContext()
{
    wglMakeCurrent(nullptr, nullptr);
}

void GlContext::SwapBuffers()
{
    ::SwapBuffers(deviceContext.get().dc);
}
