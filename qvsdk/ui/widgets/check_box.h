#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "image_strip.h"
#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/widget.h"

namespace qvsdk::ui {

// Where box and caption sit inside the widget's width.
enum class check_box_type : std::int32_t {
    box_caption_left = 0,
    box_caption_right = 1,
    box_caption_centred = 2,
    box_left_caption_right_edge = 3,
    caption_box_left = 4,
    caption_box_right = 5,
    caption_box_centred = 6,
    caption_left_box_right_edge = 7,
};

// A two-state control: a frame of the "checkbox_image" strip, a caption, and
// a value toggled by any mouse button or the space key. The value may mirror
// a bool the caller owns, which must outlive the check box. Disabled from
// creation until set_pointer binds a value or the caller enables it.
class check_box : public widget {
public:
    check_box();
    ~check_box() override;

    void set_type(check_box_type new_type, int new_gap);
    void set_text(std::string_view new_text);
    // Fires nothing.
    void set_selected(bool new_value);
    // A null pointer changes nothing.
    void set_pointer(bool* pointer);
    void load_bmp();

    bool get_value() const { return value; }
    const std::string& get_text() const { return text; }
    check_box_type get_type() const { return type; }
    int get_gap() const { return gap; }
    const ivec4& get_box_rect() const { return box_rect; }
    const ivec4& get_text_rect() const { return text_rect; }
    bool is_hovered() const { return hover; }

    virtual void draw();

protected:
    const image_strip& get_image() const { return image; }

private:
    void on_create();
    void toggle();
    void mouse_released(const event_info& info);
    void key_released(const event_info& info);
    void mouse_enter(bool inside);
    void focus_changed(bool gained);
    void theme_changed(const event_info& info);

    std::string text;
    bool value = false;
    ivec4 box_rect{0, 0, 0, 0};
    ivec4 text_rect{0, 0, 0, 0};
    int gap = 5;
    bool hover = false;
    check_box_type type = check_box_type::box_caption_left;
    image_strip image;
    bool* bound_value = nullptr;
};

}  // namespace qvsdk::ui
