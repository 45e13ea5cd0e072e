/*
 * Builds a modal message window and sizes it around its text. create makes the window, the check
 * box and the buttons the type asks for, then update_layout measures the message with the themed
 * font, sets the window size, stores the text rectangle and has place_buttons line up the buttons.
 * draw only paints what the last layout stored, so a change to text, check box or theme that
 * affects sizes must go through update_layout. Button clicks and keys both finish through
 * end_modal, which carries the result.
 */
#include "message_popup.h"

#include <algorithm>

#include "widget_style.h"
#include "qvsdk/ui/event_manager.h"

namespace qvsdk::ui {

namespace {

// The window margin is kept between the edge and the content, per axis; the component margin is
// the gap between neighbouring parts.
struct margins {
    _vec2<int> window;
    int component;
};

margins read_margins(const theme& t)
{
    return {t.get_style_value<_vec2<int>>("message_popup_window_margins"),
            t.get_style_value<std::int32_t>("message_popup_component_margins")};
}

// A null second caption is also how the layout and create tell a one-button popup from a
// two-button one.
struct captions {
    const char* first;
    const char* second;
};

// Null where the type has no such button.
captions captions_of(msg_button_type type)
{
    switch (type) {
    case msg_button_type::ok:
        return {"OK", nullptr};
    case msg_button_type::ok_cancel:
        return {"OK", "CANCEL"};
    case msg_button_type::yes_no:
        return {"YES", "NO"};
    case msg_button_type::yes_cancel_no:
        return {"YES (CANCEL)", "NO"};
    }
    // Reached by a value outside the enum; create then makes no button and place_buttons returns
    // early.
    return {nullptr, nullptr};
}

// The longest start of the text, cut between characters and without the
// spaces it ends with, that with an ellipsis after it measures no higher
// than the room at that width.
std::string cut_to_fit(drawer& d, const std::string& text, int text_width, int room)
{
    static const std::string ellipsis = "\xE2\x80\xA6";
    // Never inside a character's sequence.
    const auto boundary_before = [&](std::size_t n) {
        // In UTF-8 a byte of the form 10xxxxxx continues a character, so the cut moves back to
        // that character's first byte: in a two-byte character, a cut at 1 becomes 0.
        while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
        return n;
    };
    const auto fits = [&](std::size_t length) {
        return d.calc_text_size(text.substr(0, length) + ellipsis, {text_width, 0}).y <= room;
    };
    // The whole text does not fit; an empty start is taken whether it does
    // or not.
    std::size_t low = 0;
    std::size_t high = text.size();
    // Halves the range while low is a length that fits, or 0, and high one that does not. For 11
    // bytes of which 6 fit, it tries 5, 8, 6 and 7 and stops with low at 6. This relies on a
    // longer start never measuring lower. An empty text skips the loop and yields the ellipsis
    // alone.
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (fits(boundary_before(middle)))
            low = middle;
        else
            high = middle;
    }
    // low may lie inside a character; the test measured the text up to this same boundary.
    std::size_t length = boundary_before(low);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\n'))
        --length;
    return text.substr(0, length) + ellipsis;
}

}  // namespace

message_popup::message_popup(const _vec2<int>& size) : first_button(false), second_button(false), width(size.x) {}

message_popup::~message_popup() = default;

void message_popup::create(window* parent, std::string_view title, std::string_view text, msg_button_type type)
{
    // The height of 200 is provisional, until update_layout computes the real one.
    const ivec4 initial{0, 0, width, 200};
    if (parent != nullptr)
        window::create(*parent, title, initial, 0);
    else
        window::create(title, initial, 0);
    message.assign(text);
    shown_message = message;
    button_type = type;

    widget& root = get_root_widget();
    event_manager& events = event_manager::instance();
    events.add_event(&root, this, event_type::draw, [this](const event_info&) { draw(); });
    events.add_event(&root, this, event_type::theme_changed, [this](const event_info& info) { theme_changed(info); });

    const margins m = read_margins(root.get_theme());
    const int root_width = root.get_rect().width;
    question.get_theme() = root.get_theme();
    first_button.get_theme() = root.get_theme();
    second_button.get_theme() = root.get_theme();

    question.create(root, {m.window.x, 0, root_width - 2 * m.window.x, 20});
    question.set_text("Do not show this again");
    question.set_pointer(&check_value);
    question.set_selected(false);
    question.set_type(check_box_type::box_caption_centred, 5);
    // Hidden until set_checkbox shows it; while hidden, the layout reserves no height for it.
    question.show(false);

    text_rect = {m.window.x, m.window.y, root_width - 2 * m.window.x, 20};

    const captions names = captions_of(type);
    if (names.first != nullptr && names.second == nullptr) {
        // These positions are provisional, since place_buttons moves the buttons, but they remain
        // if the theme's alignment is out of range.
        first_button.create(root, {280, 150, 100, 30});
    } else if (names.first != nullptr) {
        first_button.create(root, {170, 150, 100, 30});
        second_button.create(root, {280, 150, 100, 30});
    }
    if (names.first != nullptr)
        first_button.set_text(names.first);
    if (names.second != nullptr)
        second_button.set_text(names.second);

    if (first_button.is_created()) {
        events.add_event(&first_button, this, event_type::clicked, [this](const event_info& info) { close(info); });
        first_button.get_theme() = root.get_theme();
        first_button.focus();
    }
    if (second_button.is_created()) {
        events.add_event(&second_button, this, event_type::clicked,
                         [this](const event_info& info) { close(info); });
        second_button.get_theme() = root.get_theme();
    }

    // The button row takes the button height and the bottom margin, and the component margin keeps
    // the box clear of it: 30 + 20 + 10 gives 60. The button must exist by now, as its height is
    // read here.
    question.set_anchor(anchor_type::bottom, m.component + m.window.y + first_button.get_rect().height);
    update_layout();
    events.add_event(this, this, event_type::key_down, [this](const event_info& info) { KeyDown(info); });
}

void message_popup::set_checkbox(bool show, std::string_view text, bool value)
{
    question.show(show);
    question.set_selected(value);
    question.set_text(text);
    // Showing or hiding the box changes the height the window needs.
    update_layout();
}

void message_popup::update_layout()
{
    const widget& root = get_root_widget();
    const theme& t = root.get_theme();
    const margins m = read_margins(t);
    const int mx = m.window.x;
    const int my = m.window.y;
    const int cm = m.component;
    const int c = question.is_created() && question.is_visible(false) ? question.get_rect().height : 0;

    const image_stream stream = t.get_style_value<image_stream>("message_popup_image");
    if (stream.data != nullptr && stream.size != 0 && !image.is_loaded())
        image.load_image(stream);
    const _vec2<int> picture = image.is_loaded() ? image.get_size() : _vec2<int>{0, 0};
    // Width the image takes from the text, including a margin between them. With a 64 wide image,
    // margins of 20 and a popup width of 500, the text wraps at 500 - (84 + 40) = 376.
    const int a = image.is_loaded() ? picture.x + mx : 0;
    const int ih = picture.y;

    // The popup never grows past the visible screen, so that its buttons
    // stay on it: the frame around the client area counts too.
    const ivec4 screen = get_screen_area();
    const ivec4 outer = get_rect();
    const ivec4 client = get_client_rect();
    // Converts the screen size to a client size: 1920 less a frame of 16 leaves 1904. Zero stands
    // for no limit.
    const int max_w = screen.width > 0 ? screen.width - (outer.width - client.width) : 0;
    const int max_h = screen.height > 0 ? screen.height - (outer.height - client.height) : 0;
    // Everything but the message and image. With window margins of 20, component margins of 10, no
    // check box and buttons 30 high this is 90, so a message 40 high gives a height of 130.
    const int fixed_h = 2 * my + 2 * cm + c + button_size.y;

    // Starts again from the whole message, so that a cut made by an earlier layout is undone when
    // there is more room.
    shown_message = message;
    _vec2<int> measured{0, 0};
    int w = width;
    if (drawer* d = get_drawer()) {
        select_font(*d, t, "message_popup_font_name", "message_popup_font_size", "message_popup_font_weight",
                    "message_popup_font_style", false);
        d->set_text_format(t.get_style_value<text_align>("message_popup_text_align"), text_valign::top);
        // A limit of 0 would mean none: a popup narrower than its margins
        // still wraps at one unit.
        measured = d->calc_text_size(message, {std::max(width - (a + 2 * mx), 1), 1000});
        // Widens the popup when the text measures wider than the space it was given: 480 with
        // margins of 20 turns a width of 500 into 520.
        w = std::max(width, a + 2 * mx + measured.x);
        if (max_w > 0 && w > max_w) {
            w = std::max(max_w, 1);
            // Narrower lines can make the text higher, so the earlier measurement no longer holds.
            measured = d->calc_text_size(message, {std::max(w - (a + 2 * mx), 1), 1000});
        }
        // A message higher than the room left is cut; the caller has the
        // whole of it.
        const int room = max_h - fixed_h;
        if (max_h > 0 && std::max(ih, measured.y) > room) {
            shown_message = cut_to_fit(*d, message, std::max(w - (a + 2 * mx), 1), room);
            measured = d->calc_text_size(shown_message, {std::max(w - (a + 2 * mx), 1), 0});
        }
    }

    int h = fixed_h + std::max(ih, measured.y);
    if (max_h > 0)
        h = std::min(h, std::max(max_h, 1));
    const ivec4& root_rect = root.get_rect();
    window::set_rect({root_rect.x, root_rect.y, w, h});
    text_rect = {a + mx, my, w - (a + 2 * mx), measured.y};
    place_buttons(w, h);
    // Centring needs the final size, so it follows set_rect.
    center_window();
    force_in_screen();
}

void message_popup::place_buttons(int w, int h)
{
    const margins m = read_margins(get_root_widget().get_theme());
    const int mx = m.window.x;
    const int cm = m.component;
    const int bw = button_size.x;
    const int bh = button_size.y;
    const int y = h - m.window.y - bh;
    const std::int32_t align = get_root_widget().get_theme().get_style_value<std::int32_t>("message_popup_button_align");
    const captions names = captions_of(button_type);
    // Alignment indexes the three-entry tables below: 0 is left, 1 centre, 2 right.
    if (names.first == nullptr || align < 0 || align > 2)
        return;

    if (names.second == nullptr) {
        const int xs[3] = {mx, (w - bw) / 2, w - mx - bw};
        first_button.set_rect({xs[align], y, bw, bh});
        return;
    }
    // For a width of 500, margins of 20 and 10 and buttons 100 wide, the first button goes to 20,
    // 145 or 270 and the second to 130, 255 or 380.
    const int firsts[3] = {mx, (w - cm - 2 * bw) / 2, w - cm - mx - 2 * bw};
    const int seconds[3] = {mx + bw + cm, firsts[1] + bw + cm, w - mx - bw};
    first_button.set_rect({firsts[align], y, bw, bh});
    second_button.set_rect({seconds[align], y, bw, bh});
}

void message_popup::draw()
{
    drawer* d = get_drawer();
    if (d == nullptr)
        return;
    const theme& t = get_root_widget().get_theme();
    const ivec4& root = get_root_widget().get_rect();
    const _vec2<int> mxy = read_margins(t).window;
    d->set_brush_color(t.get_style_value<vec4>("message_popup_back_color"));
    d->draw_rect({0, 0, root.width, root.height});
    d->draw_image(mxy, image);
    d->set_text_color(t.get_style_value<vec4>("message_popup_font_color"));
    // Font and alignment must match those update_layout measured with, or the text would not fit
    // text_rect.
    select_font(*d, t, "message_popup_font_name", "message_popup_font_size", "message_popup_font_weight",
                "message_popup_font_style", false);
    d->set_text_format(t.get_style_value<text_align>("message_popup_text_align"), text_valign::top);
    d->draw_text(text_rect, shown_message);
}

void message_popup::theme_changed(const event_info& info)
{
    const std::string_view key = changed_key(info.value);
    const theme& root = get_root_widget().get_theme();
    if (key == "message_popup_image") {
        // update_layout loads an image only when none is loaded, so the old one has to go first.
        image.unload();
        update_layout();
    } else if (key.substr(0, 9) == "checkbox_") {
        // The check box and buttons have themes of their own, so a key set on the root reaches
        // them only by this assignment.
        question.get_theme() = root;
        question.update(false);
    } else if (key.substr(0, 7) == "button_") {
        first_button.get_theme() = root;
        second_button.get_theme() = root;
        first_button.update(false);
        second_button.update(false);
    } else {
        update_layout();
    }
}

void message_popup::close(const event_info& info)
{
    if (info.sender == &first_button)
        end_modal(1);
    else if (info.sender == &second_button)
        end_modal(0);
}

void message_popup::KeyDown(const event_info& info)
{
    // A focused button may already have turned Return into a click that
    // ended the loop.
    if (!is_modal())
        return;
    // Gives the same result as the second button, even when the popup has only one.
    if (info.value == 27)
        end_modal(0);
    else if (info.value == 13)
        end_modal(second_button.is_created() ? 1 : 0);
}

}  // namespace qvsdk::ui
