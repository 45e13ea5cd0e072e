#pragma once

#include <windows.h>

#include <utility>

namespace qvsdk::ui {

// Move-only owners of the window system's handles that the layer makes.

// A window the layer created: destroyed with its holder.
class owned_window {
public:
    owned_window() = default;
    explicit owned_window(HWND handle) : handle(handle) {}
    ~owned_window() { reset(); }
    owned_window(owned_window&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
    owned_window& operator=(owned_window&& other) noexcept
    {
        if (this != &other) {
            reset();
            handle = std::exchange(other.handle, nullptr);
        }
        return *this;
    }
    owned_window(const owned_window&) = delete;
    owned_window& operator=(const owned_window&) = delete;

    HWND get() const { return handle; }
    void reset()
    {
        if (HWND old = std::exchange(handle, nullptr))
            DestroyWindow(old);
    }

private:
    HWND handle = nullptr;
};

// The screen's device context, for reading its resolution.
class screen_dc {
public:
    screen_dc() : dc(GetDC(nullptr)) {}
    ~screen_dc()
    {
        if (dc)
            ReleaseDC(nullptr, dc);
    }
    screen_dc(const screen_dc&) = delete;
    screen_dc& operator=(const screen_dc&) = delete;

    HDC get() const { return dc; }

private:
    HDC dc;
};

// A window's input-method context, released to its window.
class ime_context {
public:
    explicit ime_context(HWND window);
    ~ime_context();
    ime_context(const ime_context&) = delete;
    ime_context& operator=(const ime_context&) = delete;

    HIMC get() const { return context; }
    explicit operator bool() const { return context != nullptr; }

private:
    HWND window;
    HIMC context;
};

}  // namespace qvsdk::ui
