#pragma once

#include <utility>

namespace qvsdk::ui {

// A move-only owner of one COM interface reference: released when the holder
// is reset or destroyed. `put()` hands the address of an empty holder to a
// creating call.
template <class Interface>
class com_ptr {
public:
    com_ptr() = default;
    // Takes over a reference the caller owns.
    explicit com_ptr(Interface* owned) : pointer(owned) {}
    ~com_ptr() { reset(); }

    com_ptr(com_ptr&& other) noexcept : pointer(std::exchange(other.pointer, nullptr)) {}
    com_ptr& operator=(com_ptr&& other) noexcept
    {
        if (this != &other) {
            reset();
            pointer = std::exchange(other.pointer, nullptr);
        }
        return *this;
    }
    com_ptr(const com_ptr&) = delete;
    com_ptr& operator=(const com_ptr&) = delete;

    Interface* get() const { return pointer; }
    Interface* operator->() const { return pointer; }
    Interface& operator*() const { return *pointer; }
    explicit operator bool() const { return pointer != nullptr; }

    Interface** put()
    {
        reset();
        return &pointer;
    }

    void reset()
    {
        if (Interface* old = std::exchange(pointer, nullptr))
            old->Release();
    }

private:
    Interface* pointer = nullptr;
};

}  // namespace qvsdk::ui
