#pragma once

#include <EGL/egl.h>

// A headless OpenGL 4.1 core context over EGL's surfaceless platform, current
// on the creating thread for its whole life. For these tests only: the
// renderer's own context classes are tested elsewhere.
class GlTestContext {
public:
    GlTestContext();
    ~GlTestContext();
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

private:
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};
