#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qvsdk/ui/draw_types.h"
#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/widget.h"

namespace qvsdk::ui {

class drawer;

// A piece of text. Plain mode (set_text) draws it in the "label_" font;
// markup mode (set_html_text) reads the markup of read_markup into a
// text with formatted runs and keeps one hot rectangle per link run: the
// pointer becomes a hand over a link and a click opens its target. On request
// the label takes the size of its text.
class text_label : public widget {
public:
    struct link {
        ivec4 rect;
        std::string target;
    };

    text_label();
    ~text_label() override;

    // Plain text: leaves markup mode and drops the runs and links of earlier
    // markup.
    void set_text(std::string_view new_text, bool auto_width, bool auto_height);
    void set_html_text(std::string_view markup, bool auto_width, bool auto_height);
    void load_html(std::string_view markup);
    void check_size();
    // The rectangles are fixed here: moving or resizing the label later
    // leaves them as they were.
    void calculate_link_rects();

    const std::string& get_text() const { return text; }
    bool is_markup() const { return markup; }
    const std::vector<text_full_format>& get_runs() const { return runs; }
    const std::vector<link>& get_links() const { return links; }

private:
    void draw();
    void theme_changed();
    void mouse_move();
    void mouse_up();
    // Font and text format for measuring; returns the size limit.
    _vec2<int> prepare_measure(drawer& d);
    // The first link whose rectangle holds the pointer, bounds included.
    const link* link_under_pointer() const;

    std::string text;
    bool markup = false;
    std::vector<text_full_format> runs;
    std::vector<link> links;
    bool auto_width = false;
    bool auto_height = false;
};

}  // namespace qvsdk::ui
