/*
 * Lays out and draws a box with a caption and flips its value on mouse or space release. The
 * constructor hooks the create event, whose handler adds the remaining ones and makes the first
 * layout. Layout always goes through set_type, which measures the caption, loads the strip and
 * stores the two rectangles that draw later uses; a new text or theme runs it again. A bound bool
 * is written on each change and read back on each draw, so it and the control follow each other.
 */
#include "check_box.h"

#include "widget_style.h"
#include "qvsdk/ui/event_manager.h"

namespace qvsdk::ui {

check_box::check_box()
{
    event_manager::instance().add_event(this, this, event_type::create, [this](const event_info&) { on_create(); });
    set_name("check_box");
    set_tab_stop(true);
}

check_box::~check_box() = default;

void check_box::on_create()
{
    event_manager& events = event_manager::instance();
    events.add_event(this, this, event_type::draw, [this](const event_info&) { draw(); });
    events.add_event(this, this, event_type::mouse_up, [this](const event_info& info) { mouse_released(info); });
    events.add_event(this, this, event_type::mouse_enter, [this](const event_info&) { mouse_enter(true); });
    events.add_event(this, this, event_type::mouse_leave, [this](const event_info&) { mouse_enter(false); });
    events.add_event(this, this, event_type::focus_lost, [this](const event_info&) { focus_changed(false); });
    events.add_event(this, this, event_type::focus_gained, [this](const event_info&) { focus_changed(true); });
    events.add_event(this, this, event_type::key_up, [this](const event_info& info) { key_released(info); });
    events.add_event(this, this, event_type::theme_changed, [this](const event_info& info) { theme_changed(info); });
    // Centres the content whatever type was set before creation, but keeps the gap.
    set_type(check_box_type::box_caption_centred, gap);
    enable(false);
}

namespace {

void select_caption_font(drawer& d, const theme& t)
{
    select_font(d, t, "checkbox_font_name", "checkbox_font_size", "checkbox_font_weight", "checkbox_font_style",
                false);
}

}  // namespace

void check_box::set_type(check_box_type new_type, int new_gap)
{
    gap = new_gap;
    _vec2<int> caption{0, 0};
    // Without a drawer the caption counts as 0 by 0, and the box is laid out alone.
    if (drawer* d = drawer_of(*this)) {
        select_caption_font(*d, get_theme());
        d->set_text_format(text_align::left, text_valign::top);
        caption = d->calc_text_size(text, {0, 0});
    }
    load_bmp();

    const _vec2<int> box = image.frame_size();
    const int h = get_rect().height;
    const int w = get_rect().width;
    const int tw = caption.x;
    const int iw = box.x;
    // No gap without a caption, or a lone box would sit off centre.
    const int g = tw > 0 ? gap : 0;
    // The old x is carried over for the default case below; y is centred, so a box 14 high in a
    // height of 20 starts at 3.
    box_rect = {box_rect.x, (h - box.y) / 2, iw, box.y};
    text_rect = {text_rect.x, (h - caption.y) / 2, tw, caption.y};

    switch (new_type) {
    case check_box_type::box_caption_left:
        box_rect.x = 0;
        text_rect.x = iw + g;
        break;
    case check_box_type::box_caption_right:
        // With a width of 100, caption 40, box 14 and gap 5, the box starts at 41, ends at 55, and
        // the caption starts at 60.
        box_rect.x = w - tw - iw - g;
        text_rect.x = w - tw;
        break;
    case check_box_type::box_caption_centred:
        // With the same numbers the content is 59 wide, so the box starts at 41 / 2 = 20 and the
        // caption at 39.
        box_rect.x = (w - (iw + tw + g)) / 2;
        text_rect.x = box_rect.x + iw + g;
        break;
    case check_box_type::box_left_caption_right_edge:
        box_rect.x = 0;
        text_rect.x = w - tw;
        break;
    case check_box_type::caption_box_left:
        box_rect.x = tw + g;
        text_rect.x = 0;
        break;
    case check_box_type::caption_box_right:
        box_rect.x = w - iw;
        text_rect.x = w - iw - g - tw;
        break;
    case check_box_type::caption_box_centred:
        text_rect.x = (w - (iw + tw + g)) / 2;
        box_rect.x = text_rect.x + tw + g;
        break;
    case check_box_type::caption_left_box_right_edge:
        box_rect.x = w - iw;
        text_rect.x = 0;
        break;
    default:
        // An unknown layout keeps both positions.
        break;
    }
    type = new_type;
    update(false);
}

void check_box::set_text(std::string_view new_text)
{
    text.assign(new_text);
    set_type(type, gap);
    update(false);
}

void check_box::set_selected(bool new_value)
{
    value = new_value;
    // Without this write the next draw would read the old bool back and undo the change.
    if (bound_value != nullptr)
        *bound_value = new_value;
    update(false);
}

void check_box::set_pointer(bool* pointer)
{
    if (pointer == nullptr)
        return;
    bound_value = pointer;
    enable(true);
    // On binding, the caller's bool wins over the value held so far.
    value = *pointer;
    *bound_value = value;
    update(false);
}

void check_box::load_bmp()
{
    image.load(get_theme().get_style_value<image_stream>("checkbox_image"));
}

void check_box::toggle()
{
    event_manager& events = event_manager::instance();
    // Handlers of the before event still see the old value; by the after event the bound bool is
    // updated too.
    events.fire_event(this, event_type::value_changed, event_state::before, event_agent::user, 0);
    value = !value;
    if (bound_value != nullptr)
        *bound_value = value;
    update(false);
    events.fire_event(this, event_type::value_changed, event_state::after, event_agent::user, 0);
}

void check_box::mouse_released(const event_info&)
{
    toggle();
}

void check_box::key_released(const event_info& info)
{
    if (info.value == 32)
        toggle();
}

void check_box::mouse_enter(bool inside)
{
    hover = inside;
    update(false);
}

void check_box::focus_changed(bool)
{
    update(false);
}

void check_box::theme_changed(const event_info& info)
{
    // The old strip is dropped first, so that set_type loads the new one. Other keys still need
    // the layout, since a changed font alters the caption size.
    if (changed_key(info.value) == "checkbox_image")
        image.unload();
    set_type(type, gap);
    update(false);
}

void check_box::draw()
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    const theme& t = get_theme();
    // Picks up changes the owner made to the bool directly; no event is fired for them.
    if (bound_value != nullptr)
        value = *bound_value;

    d->set_brush_color(t.get_style_value<vec4>("checkbox_back_color"));
    d->draw_rect({0, 0, get_rect().width, get_rect().height});

    // Frame 1 is the set box, frames 2 and 3 the hovered forms of 0 and 1. A
    // strip of one frame shows that frame in every state.
    const std::uint32_t frames = image.frame_count();
    // A set box that takes no input shows frame 0. Set, enabled and hovered gives 1 + 2 = 3 with
    // four frames, but stays at 1 with two.
    std::uint32_t row = frames >= 2 && value && takes_input() ? 1 : 0;
    if (frames >= 4 && hover)
        row += 2;
    d->draw_image(_vec2<int>{box_rect.x, box_rect.y}, image.get_bitmap(), image.frame_source(row));

    d->set_pen_color(t.get_style_value<vec4>(either(hover, "checkbox_border_color_hover", "checkbox_border_color_normal")),
                     t.get_style_value<float>("checkbox_border_width"));
    d->set_pen_style(pen_style::solid, draw_aliasing::aliased);
    d->draw_rect_border(box_rect);
    // Drawn over the solid border; while hovered, the hover colour stays visible instead.
    if (has_focus() && !hover) {
        d->set_pen_style(pen_style::dotted, draw_aliasing::aliased);
        d->set_pen_color(t.get_style_value<vec4>("checkbox_border_color_focus"), 1.0f);
        d->draw_rect_border(box_rect);
    }

    d->set_text_color(with_alpha(t.get_style_value<vec4>("checkbox_font_color"), takes_input() ? 1.0f : 0.5f));
    select_caption_font(*d, t);
    d->set_text_format(text_align::left, text_valign::center);
    d->draw_text(text_rect, text);
}

}  // namespace qvsdk::ui
