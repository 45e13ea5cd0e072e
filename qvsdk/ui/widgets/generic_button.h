#pragma once

#include <string>

#include "image_strip.h"
#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/widget.h"

namespace qvsdk::ui {

// A push button, or a two-state button when made as a toggle. Fires clicked
// (38) on a left-button release or on Return, with the toggle state after the
// click as value. The optional "button_back_image" strip has one frame per
// state: normal, hover, disabled, pressed, then the same four toggled; a
// shorter strip falls back to the frames it has.
class generic_button : public widget {
public:
    explicit generic_button(bool toggle);
    ~generic_button() override;

    // The caption is not measured: the button keeps its size.
    void set_text(const std::string& new_text);
    // Fires nothing.
    void set_toggled(bool value);
    // Repaints at once.
    void force_hover(bool value);

    const std::string& get_text() const { return text; }
    bool is_toggled() const { return toggled; }
    bool is_pressed() const { return pressed; }
    bool is_hovered() const { return hover; }

    virtual void draw();

protected:
    const image_strip& get_image() const { return image; }
    const ivec4& get_image_rect() const { return image_rect; }

private:
    void mouse_enter();
    void mouse_leave();
    void focus_changed(bool gained);
    void mouse_down();
    void mouse_up(const event_info& info);
    void key_down(const event_info& info);
    void theme_changed(const event_info& info);
    void click();
    std::uint32_t image_frame() const;

    std::string text;
    bool hover = false;
    bool toggled = false;
    bool pressed = false;
    bool toggle;
    image_strip image;
    ivec4 image_rect{0, 0, 0, 0};
};

}  // namespace qvsdk::ui
