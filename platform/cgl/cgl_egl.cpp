/*
 * Implements the CGL calls with EGL contexts that are used without any surface. A pixel format
 * carries the display and the chosen profile into context creation, where the profile selects the
 * EGL attribute list. Each context holds a counted reference to its share group, so the group
 * lives as long as one of its contexts does. The current context is kept per thread beside EGL's
 * own, and that pointer changes only after EGL has accepted the switch.
 */
#include <OpenGL/OpenGL.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <memory>
#include <new>

// Has no contents because only its address matters: contexts that share return the same pointer.
struct CglStandInShareGroup {};

struct CglStandInPixelFormat {
    EGLDisplay display;
    int profile;
};

struct CglStandInContext {
    EGLDisplay display;
    EGLContext context;
    std::shared_ptr<CglStandInShareGroup> shareGroup;
};

namespace {

thread_local CGLContextObj currentContext = nullptr;

// Mesa's surfaceless platform: no window system, rendering goes to framebuffer
// objects as it does on the real system's offscreen contexts. The display is
// opened once and stays open for the life of the process, as the system keeps
// its driver loaded.
EGLDisplay SurfacelessDisplay()
{
    // The static is initialised once even when threads arrive together, and a failed opening is
    // remembered too, so later calls do not try again.
    static const EGLDisplay display = [] {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            return EGL_NO_DISPLAY;
        EGLDisplay opened =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (opened == EGL_NO_DISPLAY || !eglInitialize(opened, nullptr, nullptr))
            return EGL_NO_DISPLAY;
        return opened;
    }();
    return display;
}

bool IsKnownProfile(int profile)
{
    return profile == kCGLOGLPVersion_Legacy || profile == kCGLOGLPVersion_3_2_Core ||
           profile == kCGLOGLPVersion_GL4_Core;
}

}  // namespace

extern "C" CGLError CGLChoosePixelFormat(const CGLPixelFormatAttribute* attributes,
                                         CGLPixelFormatObj* format, int* formatCount)
{
    if (!format || !formatCount)
        return kCGLBadAttribute;
    *format = nullptr;
    *formatCount = 0;

    int profile = kCGLOGLPVersion_Legacy;
    // Steps from name to name; a case that takes a value moves the pointer onto it. The list 99,
    // 0x3200, 0 sets the profile to 0x3200, and the loop's own step then lands on the closing 0.
    for (const CGLPixelFormatAttribute* a = attributes; a && *a != 0; ++a) {
        switch (*a) {
        case kCGLPFADoubleBuffer:
        case kCGLPFAAccelerated:
            break;
        case kCGLPFADepthSize:
            // Rendering goes to framebuffer objects; the depth of a window
            // surface that never exists is accepted and not used.
            if (*++a == 0)
                return kCGLBadAttribute;
            break;
        case kCGLPFAOpenGLProfile:
            // A value missing at the end of the list reads as 0, which is no known profile, so the
            // scan returns before it could step past the terminator.
            profile = *++a;
            if (!IsKnownProfile(profile))
                return kCGLBadAttribute;
            break;
        default:
            return kCGLBadAttribute;
        }
    }

    EGLDisplay display = SurfacelessDisplay();
    if (display == EGL_NO_DISPLAY)
        return kCGLBadDisplay;
    *format = new (std::nothrow) CglStandInPixelFormat{display, profile};
    if (!*format)
        return kCGLBadAlloc;
    *formatCount = 1;
    return kCGLNoError;
}

extern "C" CGLError CGLDestroyPixelFormat(CGLPixelFormatObj format)
{
    delete format;
    return kCGLNoError;
}

extern "C" CGLError CGLCreateContext(CGLPixelFormatObj format, CGLContextObj share,
                                     CGLContextObj* context)
{
    if (!context)
        return kCGLBadAttribute;
    *context = nullptr;
    if (!format)
        return kCGLBadPixelFormat;

    // An empty list asks for no version or profile, which leaves the choice to EGL's defaults.
    const EGLint legacy[] = {EGL_NONE};
    const EGLint core32[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 2,
                             EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                             EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE, EGL_TRUE, EGL_NONE};
    const EGLint core41[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 1,
                             EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                             EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE, EGL_TRUE, EGL_NONE};
    const EGLint* attributes = format->profile == kCGLOGLPVersion_3_2_Core  ? core32
                               : format->profile == kCGLOGLPVersion_GL4_Core ? core41
                                                                              : legacy;

    // EGL creates contexts for the API bound on the calling thread, which starts out as OpenGL ES,
    // so desktop OpenGL has to be bound first.
    if (!eglBindAPI(EGL_OPENGL_API))
        return kCGLBadDisplay;
    // No config is needed because CGLSetCurrentContext never binds a surface to the context.
    EGLContext made = eglCreateContext(format->display, EGL_NO_CONFIG_KHR,
                                       share ? share->context : EGL_NO_CONTEXT, attributes);
    if (made == EGL_NO_CONTEXT)
        return kCGLBadMatch;

    // Joining a group copies the shared pointer, so the group outlives the context that started it
    // if another still uses it.
    auto group = share ? share->shareGroup : std::make_shared<CglStandInShareGroup>();
    *context = new (std::nothrow) CglStandInContext{format->display, made, std::move(group)};
    if (!*context) {
        // Nothing owns the new EGL context yet, so it has to be destroyed here by hand.
        eglDestroyContext(format->display, made);
        return kCGLBadAlloc;
    }
    return kCGLNoError;
}

extern "C" CGLError CGLDestroyContext(CGLContextObj context)
{
    if (!context)
        return kCGLBadContext;
    // Clearing it first keeps this thread's pointer from outliving the object deleted below.
    if (currentContext == context)
        CGLSetCurrentContext(nullptr);
    eglDestroyContext(context->display, context->context);
    delete context;
    return kCGLNoError;
}

extern "C" CGLError CGLSetCurrentContext(CGLContextObj context)
{
    // eglMakeCurrent wants a display even when it only releases a context, so null falls back on
    // the process-wide one.
    EGLDisplay display = context ? context->display : SurfacelessDisplay();
    if (display == EGL_NO_DISPLAY)
        return kCGLBadDisplay;
    // The bound API is per thread and decides which context kind is made current.
    if (!eglBindAPI(EGL_OPENGL_API))
        return kCGLBadContext;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE,
                        context ? context->context : EGL_NO_CONTEXT))
        return kCGLBadContext;
    currentContext = context;
    return kCGLNoError;
}

extern "C" CGLContextObj CGLGetCurrentContext(void)
{
    return currentContext;
}

extern "C" CGLShareGroupObj CGLGetShareGroup(CGLContextObj context)
{
    // The pointer is borrowed: it stays valid only while some context of the group exists.
    return context ? context->shareGroup.get() : nullptr;
}
