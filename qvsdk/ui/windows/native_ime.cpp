/*
 * Follows text composed in an input-method editor through the IMM interface and reports it to the
 * window's owner. start, composition and end move it through its stages, sending 0 when a
 * composition begins, 1 when its text changes and 2 when it ends. Before 1, and before 2 in end,
 * update_composition stores the text, cursor and conversion state that the getters answer.
 * end_composition cancels from the program's side and clears the text and cursor.
 */
#include "windows_platform.h"
#include <imm.h>

#include "qvsdk/ui/window.h"

namespace qvsdk::ui {

// The context can be null, so its users test it before calling IMM.
ime_context::ime_context(HWND window) : window(window), context(ImmGetContext(window)) {}

ime_context::~ime_context()
{
    if (context != nullptr)
        ImmReleaseContext(window, context);
}

// Null while the window has no owner or the owner no input-method object, so the result needs a
// test.
native_ime::platform* ime_of(native_window& target)
{
    window* owner = target.get_platform().owner;
    if (owner == nullptr || owner->get_ime() == nullptr)
        return nullptr;
    return &owner->get_ime()->get_native().get_platform();
}

namespace {

constexpr std::uint16_t korean = 0x12;

}  // namespace

// The window is associated with no input-method context until a program
// associates one again: composition messages then do not arrive.
native_ime::native_ime(native_window& target) : self(std::make_unique<platform>())
{
    self->served = &target;
    self->window = target.get_platform().handle();
    if (self->window != nullptr)
        ImmAssociateContext(self->window, nullptr);
}

native_ime::~native_ime() = default;

void native_ime::platform::notify(std::uint64_t value)
{
    if (qvsdk::ui::window* owner = served->get_platform().owner)
        owner->process_event(event_type::ime_composition, value);
}

void native_ime::platform::start()
{
    if (composing)
        return;
    CreateCaret(window, nullptr, 1, 1);
    place_candidate_window();
    // Set before the event, so that a handler asking is_composing gets true.
    composing = true;
    notify(0);
}

void native_ime::platform::end(WPARAM)
{
    if (!composing)
        return;
    // Reads the final string first, so that the handler of 2 finds it through get_string.
    if (update_composition(GCS_RESULTSTR, which::result))
        notify(2);
    DestroyCaret();
    composing = false;
}

void native_ime::platform::composition(LPARAM flags)
{
    // A letter typed right after a conversion commits it and starts anew.
    if (converted && cursor == static_cast<std::int32_t>(text.size()) && last_char != 0 && last_key != VK_BACK &&
        last_key != VK_RETURN && last_key != VK_SPACE) {
        // Sent before the new string is read: text still holds the finished conversion when 2
        // arrives.
        notify(2);
        notify(0);
    }
    // Needed here as well, since update_composition returns before its own reset when the flags
    // carry no composition string.
    converted = false;
    // The low ten bits of a language id are the primary language: 0x0412 & 0x3FF is 0x12, whatever
    // the region.
    if ((language & 0x3FF) == korean && (flags & GCS_RESULTSTR) && last_char != 0)
        notify(0);
    if (update_composition(flags, which::composition))
        notify(1);
}

void native_ime::platform::input_language_changed()
{
    const HKL layout = GetKeyboardLayout(0);
    language = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(layout) & 0xFFFF);
    is_ime = ImmIsIME(layout) != FALSE;
    if (composing) {
        const ime_context context(window);
        // Completes instead of cancelling, so that text under composition is not lost when the
        // layout changes.
        if (context)
            ImmNotifyIME(context.get(), NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
    }
}

void native_ime::platform::place_candidate_window()
{
    const ime_context context(window);
    if (!context)
        return;
    CANDIDATEFORM form{};
    form.dwIndex = 0;
    // Keeps the candidate list out of rcArea, so that it does not cover the caret.
    form.dwStyle = CFS_EXCLUDE;
    form.ptCurrentPos = POINT{caret.x, caret.y};
    form.rcArea = RECT{caret.x, caret.y, caret.x + caret.width, caret.y + caret.height};
    ImmSetCandidateWindow(context.get(), &form);
}

bool native_ime::platform::update_composition(LPARAM flags, which string)
{
    const ime_context context(window);
    if (!context)
        return false;
    const DWORD wanted = string == which::result ? GCS_RESULTSTR : GCS_COMPSTR;
    // A result is read whatever the flags say, which lets end call this without flags of its own;
    // a composition only when it is flagged as changed.
    if (!(flags & wanted) && string != which::result)
        return false;
    read_composition_string(context.get(), string);

    converted = false;
    if ((flags & GCS_COMPATTR) && string != which::result) {
        const LONG bytes = ImmGetCompositionStringW(context.get(), GCS_COMPATTR, nullptr, 0);
        if (bytes > 0) {
            std::vector<BYTE> attributes(static_cast<std::size_t>(bytes));
            ImmGetCompositionStringW(context.get(), GCS_COMPATTR, attributes.data(), static_cast<DWORD>(bytes));
            // One unit of the target clause in converted form is enough.
            for (const BYTE a : attributes)
                converted = converted || a == ATTR_TARGET_CONVERTED;
        }
    }

    const auto length = static_cast<std::int32_t>(text.size());
    if (string == which::result || (language & 0x3FF) == korean) {
        cursor = length;
    } else if (converted) {
        // During a conversion the cursor is moved from its stored place by the last key, and Left
        // and Right stop at 0 and at length.
        switch (last_key) {
        case VK_END:
            cursor = length;
            break;
        case VK_HOME:
            cursor = 0;
            break;
        case VK_LEFT:
            if (cursor > 0)
                --cursor;
            break;
        case VK_RIGHT:
            if (cursor < length)
                ++cursor;
            break;
        default:
            break;
        }
    } else {
        cursor = LOWORD(ImmGetCompositionStringW(context.get(), GCS_CURSORPOS, nullptr, 0));
    }
    return true;
}

void native_ime::platform::read_composition_string(HIMC context, which string)
{
    const DWORD index = string == which::result ? GCS_RESULTSTR : GCS_COMPSTR;
    const LONG bytes = ImmGetCompositionStringW(context, index, nullptr, 0);
    // Errors come back as negative numbers and empty the text just as a length of 0 does.
    if (bytes <= 0) {
        text.clear();
        return;
    }
    // The size is in bytes and without a terminator: 6 bytes are 3 units, and the buffer gets 4 so
    // that c_str() ends at a null.
    std::wstring buffer(static_cast<std::size_t>(bytes) / sizeof(wchar_t) + 1, L'\0');
    ImmGetCompositionStringW(context, index, buffer.data(), static_cast<DWORD>(bytes));
    text.assign(buffer.c_str());
}

void native_ime::enable(const ivec4& caret)
{
    // Kept, because start places the candidate window at this caret again.
    self->caret = caret;
    self->place_candidate_window();
}

void native_ime::disable()
{
    end_composition();
}

bool native_ime::is_composing() const
{
    return self->composing;
}

std::wstring native_ime::get_string() const
{
    return self->text;
}

std::int32_t native_ime::get_highlight_style() const
{
    return self->converted ? 2 : 1;
}

std::int32_t native_ime::get_cursor_position() const
{
    return self->cursor;
}

void native_ime::end_composition()
{
    if (self->composing) {
        const ime_context context(self->window);
        if (context)
            ImmNotifyIME(context.get(), NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    }
    // Read after the cancel: if that call has already led to end, composing is false by now and 2
    // is not sent twice.
    const bool was_composing = self->composing;
    self->composing = false;
    self->text.clear();
    self->cursor = 0;
    // The text is empty by this point, so the handler finds nothing to insert.
    if (was_composing)
        self->notify(2);
}

}  // namespace qvsdk::ui
