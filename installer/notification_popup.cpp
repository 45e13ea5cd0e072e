/*
 * Lays out and runs a modal yes/no question. Create stacks picture, label and button row from top
 * to bottom, each placed from the measured size of the one above, and takes the window's final
 * height from the row. Draw paints only the background and the picture; the label and buttons are
 * widgets of their own. Clicks and keys both end the modal loop, with 1 for yes and 0 for no.
 */
#include "notification_popup.h"

#include <cstdint>
#include <cstring>

#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/widgets/widget_style.h"

using namespace qvsdk;
using namespace qvsdk::ui;

namespace {

// The toolkit's default of the component margins is one integer; the
// installer's keys are pairs. Only the second of a pair counts; a single
// value serves for both, and nothing is read past the stored bytes.
int component_margin(const theme& t)
{
    // Eight stored bytes holding 12 and 8 give 8; four bytes holding 12 give 12; an empty value
    // leaves the zeros and gives 0.
    const theme_style style = t.get_theme_style("message_popup_component_margins");
    std::int32_t values[2] = {0, 0};
    std::memcpy(values, style.value.data(), std::min(sizeof values, style.value.size()));
    return style.value.size() >= sizeof values ? values[1] : values[0];
}


}  // namespace

NotificationPopup::NotificationPopup() : buttons_row(static_cast<flow_type>(1), false, true, false, false) {}

NotificationPopup::~NotificationPopup() = default;

void NotificationPopup::Create(window* owner, int width, std::string_view title, std::string_view message)
{
    // The height of 200 is provisional; it is replaced once the row's position is known.
    if (owner != nullptr)
        window::create(*owner, title, {0, 0, width, 200}, 0);
    else
        window::create(title, {0, 0, width, 200}, 0);
    widget& root = get_root_widget();
    event_manager& events = event_manager::instance();
    events.add_event(&root, this, event_type::draw, [this](const event_info&) { Draw(); });

    const theme& t = root.get_theme();
    const _vec2<int> margins = t.get_style_value<_vec2<int>>("message_popup_window_margins");
    const int mx = margins.x;
    const int my = margins.y;
    const int cy = component_margin(t);
    image.load_image(t.get_style_value<image_stream>("message_popup_image"));
    const _vec2<int> picture = image.get_size();
    // Centred across the window: a width of 400 and a picture 64 wide give x = 168.
    image_position = {(width - picture.x) / 2, my};

    theme& label_theme = message_label.get_theme();
    // Linked before the text is set, so that the notification font is already in place then.
    label_theme.link("label_font_size", "notifications_text_font_size");
    label_theme.link("label_font_color", "notifications_text_font_color");
    label_theme.link("label_font_name", "notifications_text_font_name");
    label_theme.link("label_text_align", "notifications_text_alignment");
    message_label.create(root, {mx, my + picture.y + cy, width - 2 * mx, 100});
    message_label.set_background({0, 0, 0, 0});
    message_label.set_text(message, false, true);
    message_label.show(true);
    // Read back after set_text, so that the row follows the height the label has by then, not the
    // 100 it was created with.
    const ivec4 label = message_label.get_rect();

    buttons_row.create(root, {mx, label.y + label.height + cy, width - 2 * mx, 30});
    buttons_row.show(true);
    // The fixed items take 100 + 20 + 100 = 220; the flex items on either side take up the rest of
    // the row.
    buttons_row.add_flex();
    no_button.create(buttons_row, {0, 0, 100, 30});
    no_button.set_text("NO");
    no_button.show(true);
    buttons_row.add_span(20);
    yes_button.create(buttons_row, {0, 0, 100, 30});
    yes_button.set_text("YES");
    yes_button.show(true);
    buttons_row.add_flex();
    buttons_row.organize();

    LinkRoundedButtonTheme(no_button, false);
    LinkRoundedButtonTheme(yes_button, true);
    const auto clicked = [this](const event_info& info) { ButtonClicked(info); };
    events.add_event(&no_button, this, event_type::clicked, clicked);
    events.add_event(&yes_button, this, event_type::clicked, clicked);
    yes_button.focus();

    const ivec4 row = buttons_row.get_rect();
    // With my = 20, a picture 64 high, cy = 10 and a label 40 high, the row starts at 144 and the
    // window becomes 144 + 30 + 10 = 184 high. Centring has to follow, as it depends on this size.
    set_rect({root.get_rect().x, root.get_rect().y, width, row.y + row.height + cy});
    events.add_event(this, this, event_type::key_down, [this](const event_info& info) { KeyDown(info); });
    center_window();
}

void NotificationPopup::Draw()
{
    drawer* d = get_drawer();
    if (d == nullptr)
        return;
    const widget& root = get_root_widget();
    d->set_brush_color(root.get_theme().get_style_value<vec4>("notifications_back_color"));
    d->draw_rect({0, 0, root.get_rect().width, root.get_rect().height});
    d->draw_image(image_position, image);
}

void NotificationPopup::ButtonClicked(const event_info& info)
{
    if (!is_modal())
        return;
    // Both buttons share this handler, so the sender's address tells them apart.
    if (info.sender == &yes_button)
        end_modal(1);
    else if (info.sender == &no_button)
        end_modal(0);
}

void NotificationPopup::KeyDown(const event_info& info)
{
    // A focused button may already have turned Return into a click that
    // ended the loop.
    if (!is_modal())
        return;
    if (info.value == 13)
        end_modal(1);
    else if (info.value == 27)
        end_modal(0);
}
