/*
 * Paints a two-frame result mark with its caption, in a look of its own. The constructor redirects
 * the generic checkbox_ style keys to installed_check_ ones, and draw reads the colour and font by
 * their generic names through those links.
 */
#include "installed_checkbox.h"

#include "qvsdk/ui/widgets/widget_style.h"

using namespace qvsdk;
using namespace qvsdk::ui;

InstalledCheckbox::InstalledCheckbox()
{
    theme& t = get_theme();
    t.link("checkbox_font_name", "installed_check_font_name");
    // The wight spelling matches the key in BuildInstallerTheme; change both together.
    t.link("checkbox_font_weight", "installed_check_font_wight");
    t.link("checkbox_font_color", "installed_check_font_color");
    t.link("checkbox_font_size", "installed_check_font_size");
    t.link("checkbox_image", "installed_check_image");
}

InstalledCheckbox::~InstalledCheckbox() = default;

void InstalledCheckbox::draw()
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    const theme& t = get_theme();
    const ivec4& box = get_box_rect();
    const image_strip& strip = get_image();
    // Frame 1 is drawn for a true value and frame 0 otherwise, so the strip needs both.
    d->draw_image(_vec2<int>{box.x, box.y}, strip.get_bitmap(), strip.frame_source(get_value() ? 1 : 0));

    d->set_text_color(t.get_style_value<vec4>("checkbox_font_color"));
    select_font(*d, t, "checkbox_font_name", "checkbox_font_size", "checkbox_font_weight", "checkbox_font_style",
                false);
    d->set_text_format(text_align::left, text_valign::center);
    d->draw_text(get_text_rect(), get_text());
}
