/*
 * Builds the default dark theme as a map from style key to typed value. Small helpers wrap
 * literals into a theme_style of one fixed type, and build_default_theme lists keys with helper
 * calls in an array, then copies them into a fresh map. The type chosen here is a contract with
 * the widgets: the check box, for example, asks for its border width as a float and its image as
 * an image_stream, so key, helper and reader have to agree. Nothing is kept between calls.
 */
#include <cstdint>
#include <string_view>
#include <utility>

#include "theme_images.h"
#include "widget_themes.h"

namespace qvsdk::ui {

namespace {

// Takes red, green, blue and alpha in that order, as fractions where 1 is full strength, so a
// middle grey is color(0.5f, 0.5f, 0.5f, 1) and not a byte value such as 128. The float parameters
// let entries write plain 0 and 1, which convert at the call. Alpha has to be given each time:
// node_link_color_ghost repeats the red, green and blue of node_link_color_normal and differs just
// in its alpha of 0.4.
theme_style color(float red, float green, float blue, float alpha)
{
    // The braces fill vec4 by position, so swapping two arguments still compiles and silently
    // changes the colour. The check box reads such entries back as vec4.
    return theme_style::from_color(vec4{red, green, blue, alpha});
}

// For keys that are read as float. The parameter type does the work: real(11) converts the integer
// literal before it is stored, whereas handing 11 straight to from_value would pass an int. Font
// sizes use this form even when whole, and it leaves room for a fraction like the 1.5 of
// curve_editor_curve_thickness.
theme_style real(float value)
{
    // The argument is a float by now, so checkbox_border_width, written as real(1), matches the
    // float that check_box::draw asks for.
    return theme_style::from_value(value);
}

// For keys that hold a single whole number. The name of a key does not tell which helper it takes:
// default_border_width is real(1) but multiwindow_border_width is integer(1), and both read as 1
// in the table. Changing the helper of a key changes the stored type, so its readers have to
// change with it.
theme_style integer(std::int32_t value)
{
    // The parameter fixes the type at 32 bits before from_value sees it. A float argument would
    // already have lost its fraction here, so 2.5 would be stored as 2.
    return theme_style::from_value(value);
}

// For on and off switches. A separate helper keeps them bool: integer(1) would store a number
// under a key meant for true or false, and a reader asking for bool would then name a different
// type from the stored one.
theme_style flag(bool value)
{
    // A nonzero number passed to flag has become true by this point, so the entry holds exactly
    // true or false.
    return theme_style::from_value(value);
}

// Two whole numbers under one key, such as the 120 by 20 of editparam_combo_size. Order matters
// and is easy to mistake: timeline_margins is pair(5, 10) while timeline_mark_height is pair(10,
// 5). The helper has nothing to do with std::pair, which the table below spells with its std
// prefix for the array elements.
theme_style pair(int x, int y)
{
    // The element type is spelled out as int, so a reader has to ask for _vec2<int> and not for a
    // vector of floats.
    return theme_style::from_value(_vec2<int>{x, y});
}

// Font family names go in as text. A string_view does not own its characters, but the callers in
// the table pass string literals, which live as long as the program, so the view cannot dangle.
// Before passing a temporary string, check how long the stored style needs the characters.
theme_style family(std::string_view name)
{
    return theme_style::from_string(name);
}

// One template covers the different enum types in the table. E is deduced from the argument, so
// enumeration(bold) stores a font_weight and enumeration(text_align::center) a text_align, while
// text_valign::center shares the enumerator name yet stays a separate type. Passing the underlying
// number instead would deduce int and store that.
template <typename E>
theme_style enumeration(E value)
{
    // There is no cast to an integer, so the entry keeps its enum type and a reader has to name
    // that enum rather than its underlying type.
    return theme_style::from_value(value);
}

// Bundles image bytes with the number of frames in the strip and its scale. The frame count has to
// fit what the widget draws: the check box uses frame 1 for a set box once its strip has two
// frames, and hovered forms once it has four. The checkbox entry says 2, so hovering changes its
// border but not its picture, and artwork with more frames needs a new count here as well.
theme_style image(const unsigned char* data, std::size_t size, std::uint32_t frames, float scale)
{
    // The pointer and size are passed on without a look at the bytes, so a size or frame count
    // that does not fit the data goes unnoticed at this point. The array behind the pointer has to
    // outlive whatever still reads through it.
    return theme_style::from_value(image_stream{data, size, frames, scale});
}

// Gives an image key a value of the usual type without a picture, as for button_back_image and
// editparam_icon_image. The key is then present and holds an image_stream, so a reader can ask for
// the same type as for real artwork and tell the absence by the null data pointer or the zero
// size.
theme_style no_image()
{
    // Frame count and scale are 1 and not 0, so arithmetic that divides by either of them stays
    // defined although there are no bytes.
    return theme_style::from_value(image_stream{nullptr, 0, 1, 1.0f});
}

// Pastes the bare name into two symbols that belong together: QV_IMAGE(checkbox, 2, 1) becomes
// image(theme_image_checkbox, theme_image_checkbox_size, 2, 1). Data and size therefore cannot
// come from different images, and a misspelt name fails to compile. The key need not match the
// image name: expand_button serves both browser_expand_image and node_expand_button_image. Being a
// macro, it ignores the namespace around it and stays defined to the end of the file.
#define QV_IMAGE(name, frames, scale) image(theme_image_##name, theme_image_##name##_size, frames, scale)

// A short name for an enumerator the table repeats. It keeps its enum type, so
// enumeration(normal_style) deduces font_style; the const falls away because the template takes
// its argument by value.
constexpr font_style normal_style = font_style::normal;
// Kept apart from normal_style although both say normal. Swapping the two in an entry still
// compiles, since enumeration accepts either, but it would store a font_style under a weight key
// or the reverse.
constexpr font_weight normal_weight = font_weight::normal;
// Marks text that should stand out from its surroundings, such as buttons, tooltip titles and
// column headers; browser_font_weight_selected uses it to set the selected row apart from the
// normal weight of the others.
constexpr font_weight bold = font_weight::bold;

}  // namespace

// Returns a new map on each call, so a caller may change its copy without touching another. To add
// a style, add a line with an unused key and the helper whose type the reader asks for; the order
// of lines matters just for repeated keys. Related keys share a colour by repeating its numbers:
// the blue 0.188, 0.29, 0.506 stands in button_color_toggle, menubar_back_color_selected and
// input_selection_color, among others, so a new accent colour has to be entered at each place.
theme::style_map build_default_theme()
{
    // Families that the toolkit's widgets read come first, in full; the others
    // give every key a value so that any future widget of those families draws
    // in the same dark look.
    const std::pair<style_key, theme_style> entries[] = {
        {"default_back_color", color(1, 0, 1, 1)},
        {"default_border_color", color(0, 0, 0, 0)},
        {"default_border_width", real(1)},

        {"checkbox_back_color", color(0, 0, 0, 0)},
        {"checkbox_border_color_normal", color(0.294f, 0.294f, 0.294f, 1)},
        {"checkbox_border_color_hover", color(1, 1, 1, 1)},
        {"checkbox_border_color_focus", color(0.255f, 0.584f, 0.753f, 1)},
        {"checkbox_border_width", real(1)},
        {"checkbox_font_name", family("Tahoma")},
        {"checkbox_font_style", enumeration(normal_style)},
        {"checkbox_font_weight", enumeration(normal_weight)},
        {"checkbox_font_color", color(1, 1, 1, 1)},
        {"checkbox_font_size", real(11)},
        {"checkbox_text_gap", integer(5)},
        {"checkbox_image", QV_IMAGE(checkbox, 2, 1)},

        {"message_popup_back_color", color(0.114f, 0.118f, 0.133f, 1)},
        {"message_popup_font_name", family("Tahoma")},
        {"message_popup_font_style", enumeration(normal_style)},
        {"message_popup_font_weight", enumeration(normal_weight)},
        {"message_popup_font_color", color(1, 1, 1, 1)},
        {"message_popup_font_size", real(11)},
        {"message_popup_text_align", enumeration(text_align::center)},
        {"message_popup_button_align", enumeration(text_align::center)},
        {"message_popup_image", QV_IMAGE(message_popup, 1, 1)},
        {"message_popup_window_margins", pair(20, 20)},
        {"message_popup_component_margins", integer(10)},

        {"button_color_normal", color(0.173f, 0.176f, 0.192f, 1)},
        {"button_color_hover", color(0.239f, 0.247f, 0.263f, 1)},
        {"button_color_toggle", color(0.188f, 0.29f, 0.506f, 1)},
        {"button_color_pressed", color(0.239f, 0.247f, 0.263f, 1)},
        {"button_border_color_normal", color(0, 0, 0, 0)},
        {"button_border_color_hover", color(1, 1, 1, 1)},
        {"button_border_color_focus", color(0.6f, 0.6f, 0.6f, 1)},
        {"button_font_name", family("Tahoma")},
        {"button_font_style", enumeration(normal_style)},
        {"button_font_weight", enumeration(bold)},
        {"button_font_color", color(1, 1, 1, 1)},
        {"button_font_color_hover", color(1, 1, 1, 1)},
        {"button_font_color_pressed", color(1, 1, 1, 1)},
        {"button_font_size", real(11)},
        {"button_font_alignment", enumeration(text_align::center)},
        {"button_font_vertical_alignment", enumeration(text_valign::center)},
        {"button_text_underlined", flag(false)},
        {"button_back_image", no_image()},
        {"button_back_image_strech", flag(false)},

        {"tooltip_back_color", color(0.106f, 0.106f, 0.11f, 1)},
        {"tooltip_border_color", color(0.29f, 0.31f, 0.325f, 1)},
        {"tooltip_border_color_1", color(0, 0, 0, 1)},
        {"tooltip_font_name", family("Tahoma")},
        {"tooltip_font_style", enumeration(normal_style)},
        {"tooltip_font_weight", enumeration(normal_weight)},
        {"tooltip_font_color", color(0.655f, 0.655f, 0.655f, 1)},
        {"tooltip_font_size", real(11)},
        {"tooltip_title_font_name", family("Tahoma")},
        {"tooltip_title_font_style", enumeration(normal_style)},
        {"tooltip_title_font_weight", enumeration(bold)},
        {"tooltip_title_font_color", color(1, 1, 1, 1)},
        {"tooltip_title_font_size", real(11)},

        {"label_font_name", family("Tahoma")},
        {"label_font_style", enumeration(normal_style)},
        {"label_font_weight", enumeration(normal_weight)},
        {"label_font_size", real(11)},
        {"label_font_color", color(1, 1, 1, 1)},
        {"label_text_align", enumeration(text_align::left)},
        {"label_text_valign", enumeration(text_valign::center)},
        {"label_text_underlined", flag(false)},

        {"scroll_button_back_color", color(0.22f, 0.235f, 0.251f, 1)},
        {"scroll_button_line_color", color(0.325f, 0.325f, 0.325f, 1)},
        {"scroll_button_arrow_image", QV_IMAGE(scroll_button_arrow, 1, 1)},
        {"scroll_bar_back_color", color(0.145f, 0.149f, 0.165f, 1)},
        {"scroll_bar_line_color", color(0.314f, 0.314f, 0.314f, 1)},
        {"scroll_back_color", color(0.067f, 0.071f, 0.078f, 1)},
        {"scroll_min_size", integer(50)},

        {"timeline_back_color", color(0.031f, 0.031f, 0.035f, 1)},
        {"timeline_margins", pair(5, 10)},
        {"timeline_mark_height", pair(10, 5)},
        {"timeline_mark_color", color(1, 1, 1, 1)},
        {"timeline_indicator_width", integer(9)},
        {"timeline_indicator_color_normal", color(1, 1, 0, 1)},
        {"timeline_indicator_color_hover", color(1, 1, 1, 1)},
        {"timeline_indicator_image", QV_IMAGE(timeline_indicator, 1, 4)},
        {"timeline_font_name", family("Tahoma")},
        {"timeline_font_style", enumeration(normal_style)},
        {"timeline_font_weight", enumeration(normal_weight)},
        {"timeline_font_size", real(11)},
        {"timeline_font_color", color(1, 1, 1, 1)},
        {"timeline_key_mark_size", pair(9, 9)},
        {"timeline_key_mark_color_normal", color(1, 1, 0, 1)},
        {"timeline_key_mark_color_hover", color(1, 1, 1, 1)},
        {"timeline_key_mark_image", QV_IMAGE(timeline_key_mark, 2, 4)},
        {"timeline_loop_mark_image", QV_IMAGE(timeline_loop_mark, 1, 4)},
        {"timeline_loop_mark_color", color(0.353f, 0.557f, 0.204f, 1)},
        {"timeline_loop_back_color", color(0.353f, 0.557f, 0.204f, 0.2f)},

        {"colorcontrol_gradient_1", color(0.239f, 0.247f, 0.263f, 1)},
        {"colorcontrol_gradient_2", color(0.114f, 0.118f, 0.133f, 1)},
        {"colorcontrol_border_color_normal", color(0.294f, 0.294f, 0.294f, 1)},
        {"colorcontrol_border_color_hover", color(1, 1, 1, 1)},
        {"colorcontrol_border_color_focus", color(0.255f, 0.584f, 0.753f, 1)},
        {"colorcontrol_back_color_disabled", color(0.145f, 0.149f, 0.165f, 1)},

        {"dropdown_text_part_color", color(0.173f, 0.176f, 0.192f, 1)},
        {"dropdown_text_part_color_hover", color(0.239f, 0.247f, 0.263f, 1)},
        {"dropdown_gradient_text", flag(false)},
        {"dropdown_gradient_text_1", color(0.239f, 0.247f, 0.263f, 1)},
        {"dropdown_gradient_text_2", color(0.173f, 0.176f, 0.192f, 1)},
        {"dropdown_button_part_color", color(0.145f, 0.149f, 0.165f, 1)},
        {"dropdown_button_part_color_hover", color(0.239f, 0.247f, 0.263f, 1)},
        {"dropdown_gradient_button", flag(false)},
        {"dropdown_gradient_button_1", color(0.239f, 0.247f, 0.263f, 1)},
        {"dropdown_gradient_button_2", color(0.145f, 0.149f, 0.165f, 1)},
        {"dropdown_button_image", QV_IMAGE(dropdown_button, 1, 1)},
        {"dropdown_border_color_normal", color(0, 0, 0, 0)},
        {"dropdown_border_color_hover", color(1, 1, 1, 1)},
        {"dropdown_border_color_focus", color(0.6f, 0.6f, 0.6f, 1)},
        {"dropdown_font_name", family("Tahoma")},
        {"dropdown_font_style", enumeration(normal_style)},
        {"dropdown_font_weight", enumeration(normal_weight)},
        {"dropdown_font_color", color(1, 1, 1, 1)},
        {"dropdown_font_color_extra", color(0.655f, 0.655f, 0.655f, 1)},
        {"dropdown_font_size", real(11)},
        {"dropdown_font_size_extra", real(9)},
        {"dropdown_text_align", enumeration(text_align::left)},

        {"menubar_back_color_selected", color(0.188f, 0.29f, 0.506f, 1)},
        {"menubar_back_color_highlight", color(0.239f, 0.247f, 0.263f, 1)},
        {"menubar_font_name", family("Tahoma")},
        {"menubar_font_style", enumeration(normal_style)},
        {"menubar_font_weight", enumeration(normal_weight)},
        {"menubar_font_color", color(0.859f, 0.859f, 0.859f, 1)},
        {"menubar_font_color_selected", color(1, 1, 1, 1)},
        {"menubar_font_color_highlight", color(1, 1, 1, 1)},
        {"menubar_font_size", real(11)},

        {"splitpanel_back_color", color(0.114f, 0.118f, 0.133f, 1)},
        {"splitpanel_border_color_1", color(0.031f, 0.031f, 0.035f, 1)},
        {"splitpanel_border_color_2", color(0.239f, 0.247f, 0.263f, 1)},
        {"splitpanel_mark_color", color(0.6f, 0.6f, 0.6f, 1)},
        {"splitpanel_split_thickness", integer(4)},

        {"multicolumn_header_color", color(0.173f, 0.176f, 0.192f, 1)},
        {"multicolumn_header_divider_color", color(0.067f, 0.071f, 0.078f, 1)},
        {"multicolumn_header_font_name", family("Verdana")},
        {"multicolumn_header_font_style", enumeration(normal_style)},
        {"multicolumn_header_font_weight", enumeration(bold)},
        {"multicolumn_header_font_color", color(1, 1, 1, 1)},
        {"multicolumn_header_font_size", real(11)},
        {"multicolumn_font_name", family("Verdana")},
        {"multicolumn_font_style", enumeration(normal_style)},
        {"multicolumn_font_weight", enumeration(normal_weight)},
        {"multicolumn_font_size", real(11)},
        {"multicolumn_font_color", color(0.859f, 0.859f, 0.859f, 1)},
        {"multicolumn_font_color_selected", color(1, 1, 1, 1)},
        {"multicolumn_font_color_disabled", color(0.5f, 0.5f, 0.5f, 1)},
        {"multicolumn_back_color_selected", color(0.188f, 0.29f, 0.506f, 1)},
        {"multicolumn_font_color_highlighted", color(1, 1, 0, 1)},
        {"multicolumn_divider_color", color(0.145f, 0.149f, 0.165f, 1)},
        {"multicolumn_line_color", color(0.106f, 0.106f, 0.11f, 1)},

        {"tabcontainer_line_color", color(0.29f, 0.31f, 0.325f, 1)},

        {"tabbutton_gradient_1", color(0.173f, 0.176f, 0.192f, 1)},
        {"tabbutton_gradient_2", color(0.114f, 0.118f, 0.133f, 1)},
        {"tabbutton_gradient_1_selected", color(0.239f, 0.247f, 0.263f, 1)},
        {"tabbutton_gradient_2_selected", color(0.173f, 0.176f, 0.192f, 1)},
        {"tabbutton_gradient_1_hover", color(0.22f, 0.235f, 0.251f, 1)},
        {"tabbutton_font_name", family("Tahoma")},
        {"tabbutton_font_style", enumeration(normal_style)},
        {"tabbutton_font_weight", enumeration(normal_weight)},
        {"tabbutton_font_size", real(11)},
        {"tabbutton_font_color", color(0.655f, 0.655f, 0.655f, 1)},
        {"tabbutton_font_color_selected", color(1, 1, 1, 1)},

        {"float_font_name", family("Tahoma")},
        {"float_font_style", enumeration(normal_style)},
        {"float_font_weight", enumeration(normal_weight)},
        {"float_font_size", real(11)},
        {"float_font_color", color(0.255f, 0.584f, 0.753f, 1)},
        {"float_font_color_disabled", color(0.5f, 0.5f, 0.5f, 1)},
        {"float_input_back_color", color(0.067f, 0.071f, 0.078f, 1)},
        {"float_input_font_color", color(1, 1, 1, 1)},
        {"float_input_font_default_text_color", color(0.5f, 0.5f, 0.5f, 1)},
        {"float_precision", integer(2)},

        {"multicontrol_font_name", family("Tahoma")},
        {"multicontrol_font_size", real(11)},
        {"multicontrol_font_weight", enumeration(normal_weight)},
        {"multicontrol_font_style", enumeration(normal_style)},
        {"multicontrol_font_color", color(1, 1, 1, 1)},
        {"multicontrol_lock_image", QV_IMAGE(multicontrol_lock, 8, 1)},

        {"input_border_color", color(0.29f, 0.31f, 0.325f, 1)},
        {"input_selection_color", color(0.188f, 0.29f, 0.506f, 1)},
        {"input_ime_cursor_color", color(1, 1, 1, 1)},
        {"input_ime_block_color", color(0.239f, 0.247f, 0.263f, 1)},
        {"input_font_name", family("Tahoma")},
        {"input_font_style", enumeration(normal_style)},
        {"input_font_weight", enumeration(normal_weight)},
        {"input_font_size", real(11)},
        {"input_font_color", color(1, 1, 1, 1)},
        {"input_font_color_selected", color(1, 1, 1, 1)},
        {"input_inside_margins", pair(4, 2)},
        {"input_font_default_text_color", color(0.5f, 0.5f, 0.5f, 1)},

        {"browser_back_color", color(0.114f, 0.118f, 0.133f, 1)},
        {"browser_back_color_hover", color(0.173f, 0.176f, 0.192f, 1)},
        {"browser_back_color_selected", color(0.188f, 0.29f, 0.506f, 1)},
        {"browser_font_color", color(0.859f, 0.859f, 0.859f, 1)},
        {"browser_font_color_hover", color(1, 1, 1, 1)},
        {"browser_font_color_selected", color(1, 1, 1, 1)},
        {"browser_font_name", family("Tahoma")},
        {"browser_font_style", enumeration(normal_style)},
        {"browser_font_weight", enumeration(normal_weight)},
        {"browser_font_weight_selected", enumeration(bold)},
        {"browser_font_size", real(11)},
        {"browser_scroll_width", integer(12)},
        {"browser_expand_image", QV_IMAGE(expand_button, 8, 1)},
        {"browser_folder_image", QV_IMAGE(browser_folder, 1, 1)},
        {"browser_pack_image", QV_IMAGE(browser_pack, 1, 1)},
        {"browser_stared_image", QV_IMAGE(browser_stared, 1, 1)},
        {"browser_alien_image", QV_IMAGE(browser_alien, 1, 1)},
        {"browser_virtual_image", QV_IMAGE(browser_virtual, 1, 1)},

        {"editparam_height", integer(22)},
        {"editparam_margins", pair(5, 3)},
        {"editparam_flex_param", flag(true)},
        {"editparam_param_offset", integer(120)},
        {"editparam_back_color", color(0.114f, 0.118f, 0.133f, 1)},
        {"editparam_back_color_hover", color(0.145f, 0.149f, 0.165f, 1)},
        {"editparam_font_color", color(0.859f, 0.859f, 0.859f, 1)},
        {"editparam_font_color_disabled", color(0.5f, 0.5f, 0.5f, 1)},
        {"editparam_font_name", family("Tahoma")},
        {"editparam_font_style", enumeration(normal_style)},
        {"editparam_font_weight", enumeration(normal_weight)},
        {"editparam_font_size", real(11)},
        {"editparam_title_height", integer(24)},
        {"editparam_title_back_color", color(0.173f, 0.176f, 0.192f, 1)},
        {"editparam_title_font_weight", enumeration(bold)},
        {"editparam_title_font_color", color(1, 1, 1, 1)},
        {"editparam_icon_image", no_image()},
        {"editparam_combo_size", pair(120, 20)},
        {"editparam_float_size", pair(60, 20)},
        {"editparam_keyframe_color", color(1, 1, 0, 1)},
        {"editparam_keyframe_color_active", color(1, 1, 0, 1)},
        {"editparam_keyframe_color_inactive", color(0.5f, 0.5f, 0.5f, 1)},
        {"editparam_keyframe_size", integer(9)},

        {"multiwindow_back_color", color(0.114f, 0.118f, 0.133f, 1)},
        {"multiwindow_border_width", integer(1)},
        {"multiwindow_border_color", color(0.031f, 0.031f, 0.035f, 1)},
        {"multiwindow_title_back_color", color(0.067f, 0.071f, 0.078f, 1)},
        {"multiwindow_tab_color", color(0.145f, 0.149f, 0.165f, 1)},
        {"multiwindow_tab_color_selected", color(0.114f, 0.118f, 0.133f, 1)},
        {"multiwindow_tab_gradient", flag(false)},
        {"multiwindow_tab_gradient_1", color(0.173f, 0.176f, 0.192f, 1)},
        {"multiwindow_tab_gradient_2", color(0.145f, 0.149f, 0.165f, 1)},
        {"multiwindow_tab_gradient_1_selected", color(0.239f, 0.247f, 0.263f, 1)},
        {"multiwindow_tab_gradient_2_selected", color(0.114f, 0.118f, 0.133f, 1)},
        {"multiwindow_tab_line_color", color(0.29f, 0.31f, 0.325f, 1)},
        {"multiwindow_tab_line_color_selected", color(0.188f, 0.29f, 0.506f, 1)},
        {"multiwindow_tab_split_line_color", color(0.067f, 0.071f, 0.078f, 1)},
        {"multiwindow_tab_font_name", family("Verdana")},
        {"multiwindow_tab_font_style", enumeration(normal_style)},
        {"multiwindow_tab_font_weight", enumeration(normal_weight)},
        {"multiwindow_tab_font_size", real(11)},
        {"multiwindow_tab_font_color", color(1, 1, 1, 1)},
        {"multiwindow_tab_height", integer(24)},
        {"multiwindow_button_color", color(0.173f, 0.176f, 0.192f, 1)},
        {"multiwindow_button_color_hover", color(0.239f, 0.247f, 0.263f, 1)},
        {"multiwindow_button_image", QV_IMAGE(multiwindow_button, 1, 1)},
        {"multiwindow_button_border_color_hover", color(1, 1, 1, 1)},

        {"node_back_color", color(0.173f, 0.176f, 0.192f, 1)},
        {"node_expand_button_image", QV_IMAGE(expand_button, 8, 1)},
        {"node_border_color_normal", color(0.067f, 0.071f, 0.078f, 1)},
        {"node_border_color_hover", color(1, 1, 1, 1)},
        {"node_border_color_selected", color(1, 1, 0, 1)},
        {"node_border_color_focus", color(0.255f, 0.584f, 0.753f, 1)},
        {"node_port_back_color_normal", color(0.239f, 0.247f, 0.263f, 1)},
        {"node_port_back_color_hover", color(0.6f, 0.6f, 0.6f, 1)},
        {"node_port_border_color_normal", color(0.067f, 0.071f, 0.078f, 1)},
        {"node_port_border_color_hover", color(1, 1, 1, 1)},
        {"node_port_output_image", QV_IMAGE(node_port, 2, 4)},
        {"node_port_input_image", QV_IMAGE(node_port, 2, 4)},
        {"node_link_color_normal", color(0.655f, 0.655f, 0.655f, 1)},
        {"node_link_color_ghost", color(0.655f, 0.655f, 0.655f, 0.4f)},
        {"node_link_color_hover", color(1, 1, 1, 1)},
        {"node_link_color_selected", color(1, 1, 0, 1)},
        {"node_link_color_selected_hover", color(1, 1, 0.6f, 1)},
        {"node_link_glow", flag(true)},
        {"node_link_thickness", real(2)},
        {"node_canvas_grid_color", color(0.145f, 0.149f, 0.165f, 1)},
        {"node_canvas_selection_back_color", color(0.188f, 0.29f, 0.506f, 0.25f)},
        {"node_canvas_selection_border_color", color(0.188f, 0.29f, 0.506f, 1)},

        {"params_node_panel_size", pair(160, 90)},
        {"params_node_panel_port_output_size", pair(10, 10)},
        {"params_node_panel_port_input_size", pair(10, 10)},
        {"params_node_panel_font_color", color(1, 1, 1, 1)},
        {"params_node_panel_font_name", theme_style::from_chars("tahoma")},
        {"params_node_panel_font_size", real(11)},
        {"params_node_panel_font_weight", enumeration(normal_weight)},
        {"params_node_panel_font_style", enumeration(normal_style)},
        // Listed twice with equal values; the first stays.
        {"params_node_panel_font_color", color(1, 1, 1, 1)},
        {"params_node_panel_font_size", real(11)},

        {"curve_editor_mark_color_normal", color(1, 1, 0, 1)},
        {"curve_editor_mark_color_hover", color(1, 1, 1, 1)},
        {"curve_editor_mark_image", QV_IMAGE(curve_editor_mark, 3, 4)},
        {"curve_editor_mark_control_image", QV_IMAGE(curve_editor_mark_control, 3, 4)},
        {"curve_editor_mark_control_color", color(0.655f, 0.655f, 0.655f, 1)},
        {"curve_editor_curve_thickness", real(1.5f)},
        {"curve_editor_grid_color", color(0.145f, 0.149f, 0.165f, 1)},
    };

    // Starts empty, so the result holds the keys of the array and nothing else. The array is local
    // and gone once the function returns, which is why the map needs its own copies of the values.
    theme::style_map table;
    // For a key already present emplace changes nothing, so going from top to bottom lets the
    // earliest line win. For params_node_panel_font_size the first real(11) goes in, and the later
    // one finds the key taken and is dropped; editing the later line alone has no effect.
    // Assigning through the index operator would turn this round and let the last line win.
    // Binding by const reference avoids a further copy of each pair for the loop variable.
    for (const auto& [key, value] : entries)
        table.emplace(key, value);
    // Returning the local by its name lets it be moved or built in place, so the entries need not
    // be copied a second time. A reference to it would dangle.
    return table;
}

}  // namespace qvsdk::ui
