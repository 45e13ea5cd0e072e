/*
 * Forwards each call to the native_ime that the object owns and keeps no state of its own, so
 * answers always come from the native layer.
 */
#include "ime.h"

#include "native_ime.h"

namespace qvsdk::ui {

ime::ime(native_window& target) : native(std::make_unique<native_ime>(target)) {}

// Defined here because unique_ptr needs the complete native_ime to delete it.
ime::~ime() = default;

void ime::enable(const ivec4& caret)
{
    native->enable(caret);
}

void ime::disable()
{
    native->disable();
}

bool ime::is_composing() const
{
    return native->is_composing();
}

std::wstring ime::get_string() const
{
    return native->get_string();
}

std::int32_t ime::get_highlight_style() const
{
    return native->get_highlight_style();
}

std::int32_t ime::get_cursor_position() const
{
    return native->get_cursor_position();
}

void ime::end_composition()
{
    native->end_composition();
}

}  // namespace qvsdk::ui
