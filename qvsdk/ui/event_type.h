#pragma once

#include <cstdint>
#include <string_view>

namespace qvsdk::ui {

// Every event code of the toolkit, with its name: the one list that the enum,
// the name lookup and the tests are built from. Codes 19, 20, 28 to 32, 39 and
// 40 are unused; dispatchers ignore any code they do not know.
#define QV_UI_EVENT_TYPES(X)   \
    X(mouse_up, 1)             \
    X(mouse_down, 2)           \
    X(mouse_double_click, 3)   \
    X(mouse_wheel, 4)          \
    X(mouse_enter, 5)          \
    X(mouse_leave, 6)          \
    X(mouse_move, 7)           \
    X(key_down, 8)             \
    X(key_down_raw, 9)         \
    X(key_up, 10)              \
    X(key_char, 11)            \
    X(draw, 12)                \
    X(resized, 13)             \
    X(moved, 14)               \
    X(timer, 15)               \
    X(close, 16)               \
    X(create, 17)              \
    X(destroy, 18)             \
    X(enabled, 21)             \
    X(disabled, 22)            \
    X(parent_resized, 23)      \
    X(parent_moved, 24)        \
    X(child_added, 25)         \
    X(child_removed, 26)       \
    X(parent_changed, 27)      \
    X(focus_gained, 33)        \
    X(focus_lost, 34)          \
    X(shown, 35)               \
    X(hidden, 36)              \
    X(value_changed, 37)       \
    X(clicked, 38)             \
    X(drop, 41)                \
    X(ime_composition, 42)     \
    X(theme_changed, 43)       \
    X(session_lock, 44)        \
    X(session_unlock, 45)      \
    X(keyframe_changed, 46)

enum class event_type : std::uint32_t {
#define QV_UI_EVENT_ENUMERATOR(name, code) name = code,
    QV_UI_EVENT_TYPES(QV_UI_EVENT_ENUMERATOR)
#undef QV_UI_EVENT_ENUMERATOR
};

// Whether a change is about to happen or has happened; 1 is never used.
enum class event_state : std::uint32_t { before = 0, after = 2 };

enum class event_agent : std::uint32_t { user = 0, program = 1 };

// The value of focus events on widgets.
enum class focus_cause : std::uint32_t { mouse = 0, keyboard = 1, program = 2 };

// The name of a known code, empty for any other.
std::string_view event_type_name(event_type type);

}  // namespace qvsdk::ui
