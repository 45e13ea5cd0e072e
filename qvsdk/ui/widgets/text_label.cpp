/*
 * Shows a text, either plain in the theme's font or as markup whose runs carry their own formats.
 * Both setters store the text, let check_size fit the automatic sides, and ask for a redraw; the
 * markup path also measures a rectangle for each run that has a link. The mouse handlers search
 * those rectangles, and do nothing in plain mode. Measuring and drawing take font and alignment
 * from the same theme styles, so that sizes and link rectangles match what is drawn.
 */
#include "text_label.h"

#include "text_markup.h"
#include "widget_style.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/mouse.h"
#include "qvsdk/utils/file_system.h"

#include <iostream>

namespace qvsdk::ui {

text_label::text_label()
{
    event_manager& events = event_manager::instance();
    events.add_event(this, this, event_type::draw, [this](const event_info&) { draw(); });
    events.add_event(this, this, event_type::theme_changed, [this](const event_info&) { theme_changed(); });
    events.add_event(this, this, event_type::mouse_move, [this](const event_info&) { mouse_move(); });
    events.add_event(this, this, event_type::mouse_up, [this](const event_info&) { mouse_up(); });
}

text_label::~text_label() = default;

void text_label::set_text(std::string_view new_text, bool new_auto_width, bool new_auto_height)
{
    // Runs and links of earlier markup would format, and keep clickable,
    // characters of a text they were not made for.
    markup = false;
    runs.clear();
    links.clear();
    auto_width = new_auto_width;
    auto_height = new_auto_height;
    text.assign(new_text);
    check_size();
    update(false);
}

void text_label::set_html_text(std::string_view new_markup, bool new_auto_width, bool new_auto_height)
{
    markup = true;
    auto_width = new_auto_width;
    auto_height = new_auto_height;
    // The order matters: the size is measured from the text and runs loaded here, and the link
    // rectangles depend on both the runs and the final size.
    load_html(new_markup);
    check_size();
    calculate_link_rects();
    update(false);
}

// Replaces text and runs only; set_html_text does the sizing and the links. The theme's font name
// and size are copied into the runs at this point, as the format that tags then change.
void text_label::load_html(std::string_view new_markup)
{
    const theme& t = get_theme();
    markup_text read = read_markup(new_markup, t.get_style_value<std::string>("label_font_name"),
                                   t.get_style_value<float>("label_font_size"));
    text = std::move(read.text);
    runs = std::move(read.runs);
}

_vec2<int> text_label::prepare_measure(drawer& d)
{
    const theme& t = get_theme();
    select_font(d, t, "label_font_name", "label_font_size", "label_font_weight", "label_font_style",
                t.get_style_value<bool>("label_text_underlined"));
    d.set_text_format(t.get_style_value<text_align>("label_text_align"),
                      t.get_style_value<text_valign>("label_text_valign"));
    // An automatic side is given as 0 instead of its current length, so that the label's old size
    // is not taken as the limit for a new text.
    return {auto_width ? 0 : get_rect().width, auto_height ? 0 : get_rect().height};
}

void text_label::check_size()
{
    if (!auto_width && !auto_height)
        return;
    // Without a drawer nothing can be measured, and the label keeps its size.
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    const _vec2<int> measured = d->calc_text_size(text, prepare_measure(*d), runs);
    const ivec4& r = get_rect();
    // Only automatic sides change: a label of 100 by 20 with automatic width and a text measured
    // at 60 by 18 becomes 60 by 20.
    set_rect({r.x, r.y, auto_width ? measured.x : r.width, auto_height ? measured.y : r.height});
}

void text_label::calculate_link_rects()
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    const _vec2<int> limit = prepare_measure(*d);
    links.clear();
    for (const text_full_format& run : runs) {
        // A link with other tags inside it can span several runs; each gets its own rectangle with
        // the same target.
        if (!run.link.empty())
            links.push_back({d->get_string_rect(text, {run.first, run.end}, limit, runs), run.link});
    }
}

void text_label::theme_changed()
{
    check_size();
    update(false);
}

// The result points into links and is good only until that vector is cleared or filled again.
const text_label::link* text_label::link_under_pointer() const
{
    const _vec2<int> p = mouse::get_position(this);
    for (const link& l : links) {
        if (p.x >= l.rect.x && p.x <= l.rect.x + l.rect.width && p.y >= l.rect.y && p.y <= l.rect.y + l.rect.height)
            return &l;
    }
    return nullptr;
}

void text_label::mouse_move()
{
    // A plain label leaves the cursor alone; a markup label sets it on every move, so the hand
    // goes away once the pointer leaves a link.
    if (markup)
        mouse::set_cursor(link_under_pointer() != nullptr ? cursor::hand : cursor::arrow);
}

void text_label::mouse_up()
{
    if (!markup)
        return;
    if (const link* hit = link_under_pointer()) {
        // The target is copied: opening a link may run a nested event loop.
        const std::string target = hit->target;
        // The label has no place to show a failure: the log keeps it.
        if (!file_shell::open_link(target))
            std::clog << "link not opened: " << target << std::endl;
    }
}

void text_label::draw()
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    const theme& t = get_theme();
    const ivec4 area{0, 0, get_rect().width, get_rect().height};
    draw_background(*d, t, area, 1.0f);

    vec4 colour = t.get_style_value<vec4>("label_font_color");
    if (!takes_input())
        colour.alpha = 0.5f;
    d->set_text_color(colour);
    d->set_text_format(t.get_style_value<text_align>("label_text_align"),
                       t.get_style_value<text_valign>("label_text_valign"));
    // Runs bring their own font, so only plain text has to select one.
    if (markup) {
        d->draw_text(area, text, runs);
    } else {
        select_font(*d, t, "label_font_name", "label_font_size", "label_font_weight", "label_font_style",
                    t.get_style_value<bool>("label_text_underlined"));
        d->draw_text(area, text);
    }
}

}  // namespace qvsdk::ui
