#pragma once

#include <utility>

// A move-only owner of one native handle. `Traits` gives the handle's empty value
// (`empty()`) and how to give the handle back (`release(handle)`); the holder
// releases a non-empty handle when it is reset or destroyed.
template <class Handle, class Traits>
class unique_handle {
public:
    unique_handle() = default;
    explicit unique_handle(Handle handle) : handle(handle) {}
    ~unique_handle() { reset(); }

    unique_handle(unique_handle&& other) noexcept : handle(other.release()) {}
    unique_handle& operator=(unique_handle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    unique_handle(const unique_handle&) = delete;
    unique_handle& operator=(const unique_handle&) = delete;

    Handle get() const { return handle; }
    explicit operator bool() const { return !(handle == Traits::empty()); }

    // Gives up ownership without releasing.
    Handle release() { return std::exchange(handle, Traits::empty()); }

    void reset(Handle replacement = Traits::empty())
    {
        Handle old = std::exchange(handle, replacement);
        if (!(old == Traits::empty()))
            Traits::release(old);
    }

private:
    Handle handle = Traits::empty();
};
