#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qvsdk/utils/vector_math.h"

namespace qvsdk::ui {

class native_window;

// The platform half of ime: the composition of an input method, reported to
// the window as ime_composition (0 started, 1 changed, 2 ended).
class native_ime {
public:
    struct platform;

    explicit native_ime(native_window& target);
    ~native_ime();
    native_ime(const native_ime&) = delete;
    native_ime& operator=(const native_ime&) = delete;

    // The caret rectangle, relative to the window's client area.
    void enable(const ivec4& caret);
    void disable();
    bool is_composing() const;
    std::wstring get_string() const;
    std::int32_t get_highlight_style() const;
    std::int32_t get_cursor_position() const;
    // Clears the composition without an event.
    void end_composition();

    platform& get_platform() { return *self; }

private:
    std::unique_ptr<platform> self;
};

}  // namespace qvsdk::ui
