#include <windows.h>

#include <GL/glew.h>

#include <iterator>
#include <stdexcept>
#include <string>

#include "qvsdk/utils/strings.h"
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

// The system's reason for the calling thread's last failure, as a user reading
// the message needs it: "system error 5: Access denied."
std::string LastSystemError()
{
    const DWORD code = GetLastError();
    if (code == ERROR_SUCCESS)
        return "the system gave no reason";
    std::string reason = "system error " + std::to_string(code);
    wchar_t text[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                  text, static_cast<DWORD>(std::size(text)), nullptr);
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' '))
        --length;
    if (length > 0)
        reason += ": " + qvsdk::wstring_to_utf8({text, length});
    return reason;
}

}  // namespace

GlContext::GlContext()
{
    // A hidden window of its own: the context needs a device context with a
    // pixel format, and rendering goes to framebuffer objects. A failure that
    // sets no error must not report an earlier call's.
    SetLastError(ERROR_SUCCESS);
    window.reset(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr));
    if (!window)
        throw std::runtime_error("failed to create context window (" + LastSystemError() + ")");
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
