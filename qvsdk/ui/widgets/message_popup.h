#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "check_box.h"
#include "generic_button.h"
#include "qvsdk/ui/bitmap.h"
#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/window.h"

namespace qvsdk::ui {

// Which buttons a message popup has; the first ends the loop with 1, the
// second with 0. Any other value makes no button.
enum class msg_button_type : std::int32_t {
    ok = 0,
    ok_cancel = 1,
    yes_no = 2,
    yes_cancel_no = 3,
};

// The toolkit's message box: a window of its own with an optional image, the
// message, one or two buttons and an optional check box, shown modally with
// window::show_modal, which returns the result of the button (or key) that
// ended it. Styled by the "message_popup_" keys of its root widget; the
// "button_" and "checkbox_" keys set there are handed on to its buttons and
// check box.
class message_popup : public window {
public:
    // Only the width counts; the layout computes the height.
    explicit message_popup(const _vec2<int>& size);
    ~message_popup() override;

    // Without a parent the popup is a top-level window.
    void create(window* parent, std::string_view title, std::string_view text, msg_button_type type);
    void set_checkbox(bool show, std::string_view text, bool value);
    bool get_checkbox_value() const { return check_value; }
    void update_layout();

    const generic_button& get_first_button() const { return first_button; }
    const generic_button& get_second_button() const { return second_button; }
    const check_box& get_check_box() const { return question; }
    const ivec4& get_text_rect() const { return text_rect; }
    const std::string& get_message() const { return message; }
    // The message as drawn: the whole message, or as much of it as fits the
    // screen followed by an ellipsis.
    const std::string& get_shown_message() const { return shown_message; }
    bool is_message_cut() const { return shown_message.size() != message.size(); }

private:
    void draw();
    void theme_changed(const event_info& info);
    void close(const event_info& info);
    void KeyDown(const event_info& info);
    void place_buttons(int w, int h);

    generic_button first_button;
    generic_button second_button;
    check_box question;
    bool check_value = false;
    _vec2<int> button_size{100, 30};
    ivec4 text_rect{0, 0, 0, 0};
    int width;
    std::string message;
    std::string shown_message;
    msg_button_type button_type = msg_button_type::ok;
    bitmap image;
};

}  // namespace qvsdk::ui
