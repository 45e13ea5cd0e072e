#pragma once

#include "src/renderer/macos/cgl_handles.h"

// A headless OpenGL 4.1 core context, current on the creating thread for its
// whole life. For these tests only: the renderer's own context classes are
// tested elsewhere.
class GlTestContext {
public:
    GlTestContext();

private:
    CglPixelFormatHandle pixelFormat;
    CglContextHandle context;
};
