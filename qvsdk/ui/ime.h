#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qvsdk/utils/vector_math.h"

namespace qvsdk::ui {

class native_ime;
class native_window;

// The input method of one window, read by its focused widget.
class ime {
public:
    explicit ime(native_window& target);
    ~ime();
    ime(const ime&) = delete;
    ime& operator=(const ime&) = delete;

    // The caret rectangle, relative to the window's client area.
    void enable(const ivec4& caret);
    void disable();
    bool is_composing() const;
    std::wstring get_string() const;
    std::int32_t get_highlight_style() const;
    // The caret position within the composition.
    std::int32_t get_cursor_position() const;
    void end_composition();

    // For the native layer.
    native_ime& get_native() { return *native; }

private:
    std::unique_ptr<native_ime> native;
};

}  // namespace qvsdk::ui
