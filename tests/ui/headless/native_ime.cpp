/*
 * Simulates the system's input method: enable and disable just record state, and the composition
 * text and cursor are read back as stored.
 */
#include "headless.h"

namespace qvsdk::ui {

native_ime::native_ime(native_window&) : self(std::make_unique<platform>()) {}

native_ime::~native_ime() = default;

void native_ime::enable(const ivec4& caret)
{
    self->caret = caret;
    self->enabled = true;
}

void native_ime::disable()
{
    self->enabled = false;
}

bool native_ime::is_composing() const
{
    return self->composing;
}

std::wstring native_ime::get_string() const
{
    return self->composition;
}

std::int32_t native_ime::get_highlight_style() const
{
    return 1;
}

std::int32_t native_ime::get_cursor_position() const
{
    return self->cursor;
}

void native_ime::end_composition()
{
    // Text and cursor are reset together, since a cursor kept past a cleared composition would
    // point outside it.
    self->composing = false;
    self->composition.clear();
    self->cursor = 0;
}

}  // namespace qvsdk::ui
