// The input method's composition, and the content view's text-input
// protocol: typed text, editing commands and the marked text that drives the
// composition.

#include <climits>

#include "cocoa_platform.h"
#include "qvsdk/ui/event_type.h"
#include "qvsdk/ui/ime.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/utils/strings.h"

namespace qvsdk::ui {

namespace {

// Event ime_composition values.
constexpr std::uint64_t composition_started = 0;
constexpr std::uint64_t composition_changed = 1;
constexpr std::uint64_t composition_ended = 2;

}  // namespace

void native_ime::platform::set_composition(window* target, const std::wstring& text)
{
    if (composition.empty() && !text.empty()) {
        target->process_event(event_type::ime_composition, composition_started);
        composing = true;
    }
    composition = text;
    cursor = static_cast<std::int32_t>(composition.size());
    if (!text.empty())
        target->process_event(event_type::ime_composition, composition_changed);
    if (composing && text.empty()) {
        target->process_event(event_type::ime_composition, composition_ended);
        composing = false;
    }
}

void native_ime::platform::end_composition(window* target)
{
    if (!composing)
        return;
    target->process_event(event_type::ime_composition, composition_ended);
    composition.clear();
    composing = false;
}

_vec2<int> native_ime::platform::get_candidate_pos(const window& target) const
{
    const ivec4 client = target.get_client_rect();
    return {client.x + caret.x, client.y + caret.y + caret.height};
}

native_ime::native_ime(native_window&) : self(std::make_unique<platform>()) {}

native_ime::~native_ime() = default;

void native_ime::enable(const ivec4& caret)
{
    self->caret = caret;
}

void native_ime::disable() {}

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
    if (!self->composing)
        return;
    self->composing = false;
    self->composition.clear();
}

}  // namespace qvsdk::ui

namespace {

qvsdk::ui::window* composing_owner(qvsdk::ui::native_window* native)
{
    if (native == nullptr)
        return nullptr;
    qvsdk::ui::window* owner = native->get_platform().owner;
    return owner != nullptr && owner->get_ime() != nullptr ? owner : nullptr;
}

qvsdk::ui::native_ime::platform& input_of(qvsdk::ui::window& owner)
{
    return owner.get_ime()->get_native().get_platform();
}

}  // namespace

@implementation NativeView (TextInput)

- (void)doCommandBySelector:(SEL)selector
{
    std::uint32_t c = 0;
    if (sel_isEqual(selector, @selector(deleteBackward:)))
        c = 127;
    else if (sel_isEqual(selector, @selector(insertTab:)) || sel_isEqual(selector, @selector(insertBacktab:)))
        c = 9;
    else if (sel_isEqual(selector, @selector(insertNewline:)))
        c = 13;
    else if (sel_isEqual(selector, @selector(cancelOperation:)))
        c = 27;
    if (c != 0)
        if (qvsdk::ui::window* owner = composing_owner(_nativeWindow))
            owner->process_event(qvsdk::ui::event_type::key_char, c);
}

- (void)insertText:(id)text
{
    qvsdk::ui::window* owner = composing_owner(_nativeWindow);
    if (owner == nullptr)
        return;
    qvsdk::ui::native_ime::platform& input = input_of(*owner);
    if (input.composing) {
        // The widget has had every update of the composition.
        input.end_composition(owner);
        return;
    }
    NSString* plain = [text isKindOfClass:[NSAttributedString class]] ? [text string] : text;
    const NSUInteger length = [plain length];
    for (NSUInteger i = 0; i < length; ++i)
        owner->process_event(qvsdk::ui::event_type::key_char, [plain characterAtIndex:i]);
}


- (void)setMarkedText:(id)text selectedRange:(NSRange)range
{
    (void)range;
    qvsdk::ui::window* owner = composing_owner(_nativeWindow);
    if (owner == nullptr)
        return;
    NSString* plain = [text isKindOfClass:[NSAttributedString class]] ? [text string] : text;
    std::wstring composed;
    if (plain != nil && [plain length] > 0)
        composed = qvsdk::utf8_to_wstring([plain UTF8String]);
    input_of(*owner).set_composition(owner, composed);
}

- (void)unmarkText
{
}

- (BOOL)hasMarkedText
{
    qvsdk::ui::window* owner = composing_owner(_nativeWindow);
    return owner != nullptr && !input_of(*owner).composition.empty();
}

- (NSRange)markedRange
{
    qvsdk::ui::window* owner = composing_owner(_nativeWindow);
    return NSMakeRange(0, owner != nullptr ? input_of(*owner).composition.size() : 0);
}

- (NSRange)selectedRange
{
    return NSMakeRange(0, 0);
}

- (NSRect)firstRectForCharacterRange:(NSRange)range
{
    (void)range;
    qvsdk::ui::window* owner = composing_owner(_nativeWindow);
    if (owner == nullptr)
        return NSZeroRect;
    const qvsdk::_vec2<int> p = input_of(*owner).get_candidate_pos(*owner);
    return NSMakeRect(p.x, qvsdk::ui::cocoa::first_screen_height() - p.y, 1, 1);
}

- (NSAttributedString*)attributedSubstringFromRange:(NSRange)range
{
    (void)range;
    return nil;
}

- (NSUInteger)characterIndexForPoint:(NSPoint)point
{
    (void)point;
    return NSNotFound;
}

- (NSArray*)validAttributesForMarkedText
{
    if (_nativeWindow == nullptr)
        return nil;
    return [NSArray arrayWithObjects:NSFontAttributeName, NSUnderlineStyleAttributeName,
                                     NSForegroundColorAttributeName, NSBackgroundColorAttributeName,
                                     NSUnderlineColorAttributeName, nil];
}

- (long)conversationIdentifier
{
    return _nativeWindow != nullptr ? reinterpret_cast<long>(self) : 0;
}

@end
