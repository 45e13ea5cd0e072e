#pragma once

#include <windows.h>

#include "src/renderer/unique_handle.h"

// Owners of the WGL context's window-system objects. Each also serves as the
// clean-up guard while the context is being made.

struct window_traits {
    static HWND empty() { return nullptr; }
    static void release(HWND window) { DestroyWindow(window); }
};

// A window's device context, released to the window it came from.
struct window_dc {
    HWND window;
    HDC dc;
    bool operator==(const window_dc& other) const
    {
        return window == other.window && dc == other.dc;
    }
};
struct window_dc_traits {
    static window_dc empty() { return {nullptr, nullptr}; }
    static void release(window_dc held) { ReleaseDC(held.window, held.dc); }
};

// No context is left current on this thread once the context is deleted.
struct wgl_context_traits {
    static HGLRC empty() { return nullptr; }
    static void release(HGLRC context)
    {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
    }
};

using WindowHandle = unique_handle<HWND, window_traits>;
using DeviceContextHandle = unique_handle<window_dc, window_dc_traits>;
using WglContextHandle = unique_handle<HGLRC, wgl_context_traits>;
