/*
 * Derives key presses by comparing the state now with the state at the previous call.
 */
#include "keyboard.h"

#include <unordered_map>

namespace qvsdk::ui {

bool keyboard::was_key_pressed(key which)
{
    // Shared by all callers: the first to ask uses up the press. An unseen key starts as up, so
    // one already held counts as pressed.
    static std::unordered_map<std::int32_t, bool> last_seen;
    const bool down = is_key_down(which);
    bool& previous = last_seen[which];
    const bool pressed = down && !previous;
    previous = down;
    return pressed;
}

}  // namespace qvsdk::ui
