/*
 * Supplies the null value and the destroy call that unique_handle needs to own CGL pixel formats
 * and contexts.
 */
#pragma once

#include <OpenGL/OpenGL.h>

#include "src/renderer/unique_handle.h"

struct cgl_pixel_format_traits {
    static CGLPixelFormatObj empty() { return nullptr; }
    static void release(CGLPixelFormatObj format) { CGLDestroyPixelFormat(format); }
};

// A context is made not current on this thread before it is destroyed.
struct cgl_context_traits {
    static CGLContextObj empty() { return nullptr; }
    static void release(CGLContextObj context)
    {
        // Compared first, so that releasing one context does not detach a different one that is
        // current on this thread.
        if (CGLGetCurrentContext() == context)
            CGLSetCurrentContext(nullptr);
        CGLDestroyContext(context);
    }
};

using CglPixelFormatHandle = unique_handle<CGLPixelFormatObj, cgl_pixel_format_traits>;
using CglContextHandle = unique_handle<CGLContextObj, cgl_context_traits>;
