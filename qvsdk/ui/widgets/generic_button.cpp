/*
 * Draws a themed push button and turns mouse and key events into clicks. The constructor registers
 * the handlers; they change the hover, pressed and toggled flags and ask for a repaint, and draw
 * derives the whole look from those flags, the focus and whether the widget takes input. Both
 * click paths, mouse and keyboard, flip the toggle state before they fire the event, so listeners
 * get the new state. The background image is loaded on the first draw that finds one in the theme
 * and is kept until its key changes.
 */
#include "generic_button.h"

#include "widget_style.h"
#include "qvsdk/ui/event_manager.h"

namespace qvsdk::ui {

generic_button::generic_button(bool toggle) : toggle(toggle)
{
    event_manager& events = event_manager::instance();
    events.add_event(this, this, event_type::draw, [this](const event_info&) { draw(); });
    events.add_event(this, this, event_type::mouse_enter, [this](const event_info&) { mouse_enter(); });
    events.add_event(this, this, event_type::mouse_leave, [this](const event_info&) { mouse_leave(); });
    events.add_event(this, this, event_type::focus_lost, [this](const event_info&) { focus_changed(false); });
    events.add_event(this, this, event_type::focus_gained, [this](const event_info&) { focus_changed(true); });
    events.add_event(this, this, event_type::mouse_down, [this](const event_info&) { mouse_down(); });
    events.add_event(this, this, event_type::mouse_up, [this](const event_info& info) { mouse_up(info); });
    events.add_event(this, this, event_type::key_down, [this](const event_info& info) { key_down(info); });
    events.add_event(this, this, event_type::theme_changed, [this](const event_info& info) { theme_changed(info); });
    // Disabling takes the same path as the pointer leaving, so that a button disabled while
    // hovered or held down does not keep that look.
    events.add_event(this, this, event_type::disabled, [this](const event_info&) { mouse_leave(); });
    set_tab_stop(true);
}

generic_button::~generic_button() = default;

void generic_button::set_text(const std::string& new_text)
{
    text = new_text;
    update(false);
}

void generic_button::set_toggled(bool value)
{
    toggled = value;
    update(false);
}

void generic_button::force_hover(bool value)
{
    hover = value;
    update(true);
}

void generic_button::mouse_enter()
{
    hover = true;
    update(false);
}

void generic_button::mouse_leave()
{
    hover = false;
    pressed = false;
    update(false);
}

// Gaining and losing focus are treated alike: a press does not outlast either. The flag itself is
// not stored, because draw asks has_focus, so the repaint is what makes the change show.
void generic_button::focus_changed(bool)
{
    pressed = false;
    update(false);
}

void generic_button::mouse_down()
{
    pressed = true;
    update(false);
}

void generic_button::click()
{
    // The value is read from toggled at this point, so callers must flip it first: a toggle that
    // was off reports 1 on its first click, and 0 on the next.
    event_manager::instance().fire_event(this, event_type::clicked, event_state::after, event_agent::program,
                                         toggled ? 1 : 0);
}

void generic_button::mouse_up(const event_info& info)
{
    if (info.value != 0)
        return;
    if (toggle)
        toggled = !toggled;
    pressed = false;
    update(false);
    // Comes last, so that handlers of the click find the button already released and toggled.
    click();
}

void generic_button::key_down(const event_info& info)
{
    if (info.value != 13)
        return;
    // No pressed state is set for a key, so a plain button has nothing to repaint here.
    if (toggle) {
        toggled = !toggled;
        update(false);
    }
    click();
}

void generic_button::theme_changed(const event_info& info)
{
    // The strip keeps an image once loaded, so without the unload a new theme image would be
    // ignored. The next draw loads it and centres it again.
    if (changed_key(info.value) == "button_back_image" && image.is_loaded())
        image.unload();
    update(false);
}

// Each state overrides the one before when the strip has its frame.
std::uint32_t generic_button::image_frame() const
{
    // With 8 frames a toggled, hovered and pressed button goes 4, 5, 7; with 4 frames it goes 0,
    // 1, 3 and looks like an untoggled one. An image that is not loaded has a count of 0, which
    // gives frame 0.
    const std::uint32_t n = image.frame_count();
    const bool disabled = !takes_input();
    std::uint32_t frame = 0;
    if (!toggled) {
        if (hover && n >= 2)
            frame = 1;
        if (disabled && n >= 3)
            frame = 2;
        if (pressed && n >= 4)
            frame = 3;
        return frame;
    }
    frame = n >= 5 ? 4 : 0;
    if (hover) {
        if (n >= 6)
            frame = 5;
        else if (n >= 2)
            frame = 1;
    }
    if (disabled) {
        if (n >= 7)
            frame = 6;
        else if (n >= 3)
            frame = 2;
    }
    if (pressed) {
        if (n >= 8)
            frame = 7;
        else if (n >= 4)
            frame = 3;
    }
    return frame;
}

void generic_button::draw()
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    const theme& t = get_theme();
    const int w = get_rect().width;
    const int h = get_rect().height;
    const float alpha_scale = takes_input() ? 1.0f : 0.5f;
    // Fades every colour of a button that takes no input: an alpha of 0.8 becomes 0.4. The image
    // is not faded; it has frames for the disabled state.
    const auto colour = [&](style_key key) {
        vec4 c = t.get_style_value<vec4>(key);
        c.alpha *= alpha_scale;
        return c;
    };

    // The first match wins, so a toggled button keeps its toggle colour while hovered; the border
    // and text still show the hover.
    if (pressed)
        d->set_brush_color(colour("button_color_pressed"));
    else if (toggled)
        d->set_brush_color(colour("button_color_toggle"));
    else if (hover)
        d->set_brush_color(colour("button_color_hover"));
    else
        d->set_brush_color(colour("button_color_normal"));
    d->draw_rect({0, 0, w, h});

    const image_stream stream = t.get_style_value<image_stream>("button_back_image");
    if (stream.data != nullptr && stream.size != 0) {
        if (!image.is_loaded() && image.load(stream)) {
            const _vec2<int> frame = image.frame_size();
            // Centres one frame, not the whole strip: a 24 by 20 frame in a 100 by 30 button lands
            // at 38, 5. Only the unstretched drawing uses this position.
            image_rect = {(w - frame.x) / 2, (h - frame.y) / 2, frame.x, frame.y};
        }
        const ivec4 source = image.frame_source(image_frame());
        if (t.get_style_value<bool>("button_back_image_strech"))
            d->draw_image(ivec4{0, 0, w, h}, image.get_bitmap(), source, true);
        else
            d->draw_image(_vec2<int>{image_rect.x, image_rect.y}, image.get_bitmap(), source);
    }

    vec4 text_colour = colour("button_font_color");
    vec4 pen = colour("button_border_color_normal");
    pen_style line = pen_style::solid;
    // Later states override earlier ones: hover replaces the dotted focus border with a solid one,
    // and pressed changes only the text colour.
    if (has_focus()) {
        line = pen_style::dotted;
        pen = colour("button_border_color_focus");
    }
    if (hover) {
        line = pen_style::solid;
        pen = colour("button_border_color_hover");
        text_colour = colour("button_font_color_hover");
    }
    if (pressed)
        text_colour = colour("button_font_color_pressed");
    d->set_pen_style(line, draw_aliasing::aliased);
    d->set_pen_color(pen, 1.0f);
    d->draw_rect_border({0, 0, w, h});

    select_font(*d, t, "button_font_name", "button_font_size", "button_font_weight", "button_font_style",
                t.get_style_value<bool>("button_text_underlined"));
    d->set_text_format(t.get_style_value<text_align>("button_font_alignment"),
                       t.get_style_value<text_valign>("button_font_vertical_alignment"));
    d->set_text_color(text_colour);
    d->draw_text({0, 0, w, h}, text);
}

}  // namespace qvsdk::ui
