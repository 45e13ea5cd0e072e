/*
 * Builds the table of style values for the installer's window. Small helpers wrap a plain value in
 * a theme_style, each fixing the type it is passed on as, and BuildInstallerTheme lists key and
 * value pairs and copies them into a style_map. InstallerUI::SetupTheme installs that map before
 * the pages are built, since their layout reads header_size, footer_size and banner_size from it.
 * Keys such as the title_ and intro_ ones take effect where a widget's theme links a generic key
 * to them.
 */
#include "installer_theme.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "installer_images.h"

using namespace qvsdk::ui;
using qvsdk::vec4;

namespace {

// Channels run from 0 to 1 in the order red, green, blue, alpha; alpha 1 is opaque.
theme_style rgba(float red, float green, float blue, float alpha)
{
    return theme_style::from_color(vec4{red, green, blue, alpha});
}

// Passed on as float, the type InstallerUI::Draw reads the header and footer font sizes with, so
// font sizes go through here and not through count.
theme_style size(float points) { return theme_style::from_value(points); }

// Fixed at std::int32_t because header_size and footer_size are read back as that type.
theme_style count(std::int32_t value) { return theme_style::from_value(value); }

// A pair of whole numbers; banner_size is read back as _vec2<int>, with x as the width and y as
// the height.
theme_style two(int x, int y) { return theme_style::from_value(qvsdk::_vec2<int>{x, y}); }

theme_style font(std::string_view family) { return theme_style::from_string(family); }

// Deduces the enum, so weights, styles and alignments are each passed on as their own type and not
// as a bare number.
template <typename E>
theme_style choice(E value)
{
    return theme_style::from_value(value);
}

// The pointer and the byte count must belong together, since nothing here measures the data.
// frames is the number of pictures in the strip: the installed_check image has 2, and
// InstalledCheckbox picks one with index 0 or 1.
theme_style picture(const unsigned char* data, std::size_t bytes, std::uint32_t frames)
{
    return theme_style::from_value(image_stream{data, bytes, frames, 1.0f});
}

// Pastes the name into both identifiers, so a picture cannot be paired with another one's length:
// QV_INSTALLER_IMAGE(logo, 1) becomes picture(installer_image_logo, installer_image_logo_size, 1).
// A new picture needs both names declared.
#define QV_INSTALLER_IMAGE(name, frames) picture(installer_image_##name, installer_image_##name##_size, frames)

}  // namespace

theme::style_map BuildInstallerTheme()
{
    // Keys must match, letter for letter, the strings used where they are read or linked;
    // installed_check_font_wight is spelled the same way in InstalledCheckbox. The first sizes
    // drive the layout: header 64, footer 50 and banner width 450 leave 574 by 496 for a page in a
    // 1024 by 610 root.
    const std::pair<style_key, theme_style> entries[] = {
        {"header_size", count(64)},
        {"footer_size", count(50)},
        {"banner_size", two(450, 500)},
        {"banner_image", QV_INSTALLER_IMAGE(banner, 1)},
        {"background_image", QV_INSTALLER_IMAGE(background, 1)},
        {"logo_image", QV_INSTALLER_IMAGE(logo, 1)},
        {"main_back_color", rgba(0.071f, 0.071f, 0.071f, 1.0f)},
        {"main_back_gradient_color1", rgba(0.11f, 0.11f, 0.11f, 1.0f)},
        {"main_back_gradient_color2", rgba(0.078f, 0.078f, 0.078f, 1.0f)},
        {"label_font_color", rgba(0.784f, 0.784f, 0.784f, 1.0f)},
        {"label_font_name", font("verdana")},
        {"checkbox_font_color", rgba(0.784f, 0.784f, 0.784f, 1.0f)},
        {"checkbox_font_name", font("verdana")},
        {"checkbox_image", QV_INSTALLER_IMAGE(checkbox, 2)},
        {"title_font_size", size(29.0f)},
        {"title_font_name", font("tahoma")},
        {"title_font_weight", choice(font_weight::normal)},
        {"title_font_color", rgba(0.114f, 0.725f, 0.329f, 1.0f)},
        {"intro_font_size", size(13.0f)},
        {"intro_font_name", font("tahoma")},
        {"intro_font_color", rgba(0.575f, 0.575f, 0.575f, 1.0f)},
        {"intro_version_font_size", size(12.0f)},
        {"intro_version_font_color", rgba(0.394f, 0.394f, 0.394f, 1.0f)},
        {"intro_version_font_style", choice(font_style::italic)},
        {"label_intro_text_valign", choice(text_valign::top)},
        {"label_path_text_valign", choice(text_valign::top)},
        {"label_path_font_size", size(11.0f)},
        {"label_adobe_version_weight", choice(font_weight::bold)},
        {"label_assets_weight", choice(font_weight::bold)},
        {"label_install_weight", choice(font_weight::bold)},
        {"license_label_font_name", font("Arial")},
        {"license_label_font_size", size(15.0f)},
        {"license_label_font_color", rgba(0.0f, 0.0f, 0.0f, 1.0f)},
        {"header_text_font_name", font("tahoma")},
        {"header_text_font_size", size(11.0f)},
        {"header_text_font_color", rgba(0.325f, 0.325f, 0.325f, 1.0f)},
        {"footer_text_font_name", font("tahoma")},
        {"footer_text_font_size", size(11.0f)},
        {"footer_text_font_color", rgba(0.494f, 0.494f, 0.494f, 1.0f)},
        {"rounded_button_back_color_normal", rgba(0.141f, 0.141f, 0.141f, 1.0f)},
        {"rounded_button_back_color_hover", rgba(0.216f, 0.216f, 0.216f, 1.0f)},
        {"rounded_button_back_color_disabled", rgba(0.09f, 0.09f, 0.09f, 1.0f)},
        {"rounded_button_font_name", font("tahoma")},
        {"rounded_button_font_size", size(11.0f)},
        {"rounded_button_font_color_normal", rgba(0.4f, 0.4f, 0.4f, 1.0f)},
        {"rounded_button_font_color_hover", rgba(1.0f, 1.0f, 1.0f, 1.0f)},
        {"rounded_button_font_color_disabled", rgba(0.4f, 0.4f, 0.4f, 1.0f)},
        {"rounded_button_next_back_color_normal", rgba(0.114f, 0.725f, 0.329f, 1.0f)},
        {"rounded_button_next_back_color_hover", rgba(0.07f, 0.65f, 0.25f, 1.0f)},
        {"button_color_normal", rgba(0.071f, 0.071f, 0.071f, 1.0f)},
        {"button_color_hover", rgba(0.141f, 0.141f, 0.141f, 1.0f)},
        {"button_border_color_normal", rgba(0.4f, 0.4f, 0.4f, 1.0f)},
        {"button_border_color_hover", rgba(0.784f, 0.784f, 0.784f, 1.0f)},
        {"button_font_name", font("tahoma")},
        {"button_font_weight", choice(font_weight::normal)},
        {"button_font_size", size(11.0f)},
        {"button_font_color", rgba(0.5f, 0.5f, 0.5f, 1.0f)},
        {"button_font_color_hover", rgba(0.884f, 0.884f, 0.884f, 1.0f)},
        {"breakline_color", rgba(0.204f, 0.204f, 0.204f, 1.0f)},
        {"summary_back_color", rgba(0.071f, 0.071f, 0.071f, 1.0f)},
        {"summary_scroll_color", rgba(0.0f, 0.0f, 0.0f, 1.0f)},
        {"summary_font_size", size(10.0f)},
        {"summary_font_color", rgba(0.575f, 0.575f, 0.575f, 1.0f)},
        {"progress_label_font_size", size(11.0f)},
        {"progress_bar_back_color", rgba(0.0f, 0.0f, 0.0f, 1.0f)},
        {"progress_bar_color1", rgba(0.11f, 0.702f, 0.318f, 1.0f)},
        {"progress_bar_color2", rgba(0.059f, 0.376f, 0.169f, 1.0f)},
        {"installing_label_font_style", choice(font_style::italic)},
        {"installing_label_font_color", rgba(0.784f, 0.784f, 0.784f, 1.0f)},
        {"installed_check_font_name", font("tahoma")},
        {"installed_check_font_color", rgba(0.729f, 0.729f, 0.729f, 1.0f)},
        {"installed_check_font_size", size(12.0f)},
        {"installed_check_font_wight", choice(font_weight::bold)},
        {"installed_check_image", QV_INSTALLER_IMAGE(installed_check, 2)},
        {"notifications_text_font_name", font("tahoma")},
        {"notifications_text_font_size", size(12.0f)},
        {"notifications_text_font_color", rgba(0.784f, 0.784f, 0.784f, 1.0f)},
        {"notifications_text_alignment", choice(text_align::center)},
        {"notifications_window_margins", two(70, 20)},
        {"notifications_component_margins", two(20, 20)},
        {"notifications_error_window_margins", two(40, 20)},
        {"notifications_error_component_margins", two(20, 20)},
        {"notifications_back_color", rgba(0.071f, 0.071f, 0.071f, 1.0f)},
    };
    theme::style_map table;
    // If a key is listed twice, insert_or_assign lets the later entry win; otherwise the order of
    // the entries does not matter.
    for (const auto& [key, value] : entries)
        table.insert_or_assign(key, value);
    return table;
}
