#pragma once

#include <cstdint>

namespace qvsdk::ui {

// Key state. Any key value is a native key code, except the roles -100 to -87.
class keyboard {
public:
    enum key : std::int32_t {
        control = -100,
        left_control = -99,
        right_control = -98,
        shift = -97,
        left_shift = -96,
        right_shift = -95,
        alt = -94,
        left_alt = -93,
        right_alt = -92,
        command = -91,
        left_command = -90,
        right_command = -89,
        space = -88,
        tab = -87,
    };

    // Whether the key is held now. Native layer.
    static bool is_key_down(key which);
    // True once per press: on a change from up to down since the previous
    // call for that key.
    static bool was_key_pressed(key which);
};

}  // namespace qvsdk::ui
