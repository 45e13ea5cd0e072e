/*
 * Compares the toolkit's built-in style map, theme::default_map, with a hand-written list of keys.
 * Small builder functions turn plain numbers or a font name into an expected value tagged with a
 * kind, and two constant arrays pair these with keys. check() looks up one key and reads the
 * stored style as its kind calls for: a colour from the four colour fields, everything else from
 * the raw bytes in the value string. The test runs check() over both arrays while gathering key
 * names, then goes through the map itself, so a key missing on either side shows up.
 */
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qvsdk/ui/image_stream.h"
#include "qvsdk/ui/widget_themes.h"

namespace qvsdk::ui {
namespace {

// The built-in table as the toolkit's documentation gives it, typed apart
// from the table the toolkit is built from: every key the widgets read with
// its kind and value, and every other key with its kind (and its value where
// one is given).
enum class kind { colour, real, whole, flag, pair, family, characters, picture };

// Filled by position, in the order kind, numbers, text, so a member added or moved here has to be
// matched in the builders below. At most one of numbers and text is filled, and a picture fills
// neither.
struct expected {
    kind of;
    // Colour components, or the number(s) of a real, whole, flag or pair;
    // empty when only the kind is known.
    std::vector<float> numbers;
    // Font name for family and characters, without the terminating zero that check() adds for
    // characters; empty for the other kinds.
    std::string text;
};

// Components come in the order red, green, blue, alpha, the order in which check() reads them
// back. They are compared exactly: 0.294f passes only if the table holds that same float, not one
// computed as 75 / 255, which is about 0.29412.
expected colour(float r, float g, float b, float a)
{
    return {kind::colour, {r, g, b, a}, {}};
}
expected real(float v)
{
    // The inner braces make a list of one element: real(11) gives numbers = {11}, not a vector of
    // eleven zeros, and check() reads that element as n[0].
    return {kind::real, {v}, {}};
}
// The integer travels as a float because numbers is shared by the numeric kinds. A float holds
// every integer up to 16777216 exactly and the largest one given here is 50, so the cast back to
// std::int32_t in check() returns the same number.
expected whole(int v)
{
    return {kind::whole, {static_cast<float>(v)}, {}};
}
// font_style, font_weight, text_align and text_valign are 32-bit values.
expected enumeration(int v)
{
    // Treated like a plain integer: a weight given as 2 is expected as four bytes that read back
    // as the 32-bit integer 2, and check() sees no difference between the two.
    return whole(v);
}
expected flag(bool v)
{
    // check() compares this with a single stored byte, so a flag stored as a four-byte integer
    // fails on its size before its value is looked at.
    return {kind::flag, {v ? 1.0f : 0.0f}, {}};
}
// The order x, y counts: timeline_margins with pair(5, 10) becomes {5, 10}, and a stored 10, 5
// would fail even though it has the right size.
expected pair(int x, int y)
{
    return {kind::pair, {static_cast<float>(x), static_cast<float>(y)}, {}};
}
// The name is copied into a std::string, so it must not be null. It is matched byte for byte, case
// included and with no terminating zero: Tahoma has to be stored as exactly six bytes.
expected family(const char* name)
{
    return {kind::family, {}, name};
}
// Takes the same input as family() but expects another stored form, in which the terminating zero
// is part of the bytes. The lower-case tahoma is therefore seven bytes long, and family() would
// fail on the length for such a row.
expected characters(const char* name)
{
    return {kind::characters, {}, name};
}
// Carries no data, since check() compares only the number of bytes stored for an image. The same
// builder therefore serves both arrays.
expected picture()
{
    return {kind::picture, {}, {}};
}
// Empty numbers tell check() that the value is not known. Such a row still requires that the key
// exists and that its value string is empty, but puts no condition on the four components.
expected any_colour()
{
    return {kind::colour, {}, {}};
}
// Still demands four stored bytes and an all-zero colour; only the number is left open.
expected any_real()
{
    return {kind::real, {}, {}};
}
expected any_whole()
{
    return {kind::whole, {}, {}};
}
expected any_enumeration()
{
    return any_whole();
}
// Leaves open whether the flag is set, yet check() still insists on one byte holding 0 or 1, so a
// stored 2 fails here as well.
expected any_flag()
{
    return {kind::flag, {}, {}};
}
// Eight bytes are still required. Unlike a single number, the pair is read back even without
// expected values, but it is not compared.
expected any_pair()
{
    return {kind::pair, {}, {}};
}

// The key serves twice: as it stands for the lookup in the map, and through view() as text for
// failure messages and for the set of documented names.
struct row {
    style_key key;
    expected value;
};

// The families the widgets read, in table order.
const row read_by_widgets[] = {
    {"default_back_color", colour(1, 0, 1, 1)},
    {"default_border_color", colour(0, 0, 0, 0)},
    {"default_border_width", real(1)},
    {"checkbox_back_color", colour(0, 0, 0, 0)},
    {"checkbox_border_color_normal", colour(0.294f, 0.294f, 0.294f, 1)},
    {"checkbox_border_color_hover", colour(1, 1, 1, 1)},
    {"checkbox_border_color_focus", colour(0.255f, 0.584f, 0.753f, 1)},
    {"checkbox_border_width", real(1)},
    {"checkbox_font_name", family("Tahoma")},
    {"checkbox_font_style", enumeration(0)},  // font_style normal
    {"checkbox_font_weight", enumeration(0)},  // font_weight normal
    {"checkbox_font_color", colour(1, 1, 1, 1)},
    {"checkbox_font_size", real(11)},
    {"checkbox_text_gap", whole(5)},
    {"checkbox_image", picture()},
    {"message_popup_back_color", colour(0.114f, 0.118f, 0.133f, 1)},
    {"message_popup_font_name", family("Tahoma")},
    {"message_popup_font_style", enumeration(0)},  // font_style normal
    {"message_popup_font_weight", enumeration(0)},  // font_weight normal
    {"message_popup_font_color", colour(1, 1, 1, 1)},
    {"message_popup_font_size", real(11)},
    {"message_popup_text_align", enumeration(1)},  // text_align centre
    {"message_popup_button_align", enumeration(1)},  // text_align centre
    {"message_popup_image", picture()},
    {"message_popup_window_margins", pair(20, 20)},
    {"message_popup_component_margins", whole(10)},
    {"button_color_normal", colour(0.173f, 0.176f, 0.192f, 1)},
    {"button_color_hover", colour(0.239f, 0.247f, 0.263f, 1)},
    {"button_color_toggle", colour(0.188f, 0.29f, 0.506f, 1)},
    {"button_color_pressed", colour(0.239f, 0.247f, 0.263f, 1)},
    {"button_border_color_normal", colour(0, 0, 0, 0)},
    {"button_border_color_hover", colour(1, 1, 1, 1)},
    {"button_border_color_focus", colour(0.6f, 0.6f, 0.6f, 1)},
    {"button_font_name", family("Tahoma")},
    {"button_font_style", enumeration(0)},  // font_style normal
    {"button_font_weight", enumeration(2)},  // font_weight bold
    {"button_font_color", colour(1, 1, 1, 1)},
    {"button_font_color_hover", colour(1, 1, 1, 1)},
    {"button_font_color_pressed", colour(1, 1, 1, 1)},
    {"button_font_size", real(11)},
    {"button_font_alignment", enumeration(1)},  // text_align centre
    {"button_font_vertical_alignment", enumeration(0)},  // text_valign centre
    {"button_text_underlined", flag(false)},
    {"button_back_image", picture()},
    {"button_back_image_strech", flag(false)},
    {"tooltip_back_color", colour(0.106f, 0.106f, 0.11f, 1)},
    {"tooltip_border_color", colour(0.29f, 0.31f, 0.325f, 1)},
    {"tooltip_border_color_1", colour(0, 0, 0, 1)},
    {"tooltip_font_name", family("Tahoma")},
    {"tooltip_font_style", enumeration(0)},  // font_style normal
    {"tooltip_font_weight", enumeration(0)},  // font_weight normal
    {"tooltip_font_color", colour(0.655f, 0.655f, 0.655f, 1)},
    {"tooltip_font_size", real(11)},
    {"tooltip_title_font_name", family("Tahoma")},
    {"tooltip_title_font_style", enumeration(0)},  // font_style normal
    {"tooltip_title_font_weight", enumeration(2)},  // font_weight bold
    {"tooltip_title_font_color", colour(1, 1, 1, 1)},
    {"tooltip_title_font_size", real(11)},
    {"label_font_name", family("Tahoma")},
    {"label_font_style", enumeration(0)},  // font_style normal
    {"label_font_weight", enumeration(0)},  // font_weight normal
    {"label_font_size", real(11)},
    {"label_font_color", colour(1, 1, 1, 1)},
    {"label_text_align", enumeration(0)},  // text_align left
    {"label_text_valign", enumeration(0)},  // text_valign centre
    {"label_text_underlined", flag(false)},
    {"scroll_button_back_color", colour(0.22f, 0.235f, 0.251f, 1)},
    {"scroll_button_line_color", colour(0.325f, 0.325f, 0.325f, 1)},
    {"scroll_button_arrow_image", picture()},
    {"scroll_bar_back_color", colour(0.145f, 0.149f, 0.165f, 1)},
    {"scroll_bar_line_color", colour(0.314f, 0.314f, 0.314f, 1)},
    {"scroll_back_color", colour(0.067f, 0.071f, 0.078f, 1)},
    {"scroll_min_size", whole(50)},
    {"timeline_back_color", colour(0.031f, 0.031f, 0.035f, 1)},
    {"timeline_margins", pair(5, 10)},
    {"timeline_mark_height", pair(10, 5)},
    {"timeline_mark_color", colour(1, 1, 1, 1)},
    {"timeline_indicator_width", whole(9)},
    {"timeline_indicator_color_normal", colour(1, 1, 0, 1)},
    {"timeline_indicator_color_hover", colour(1, 1, 1, 1)},
    {"timeline_indicator_image", picture()},
    {"timeline_font_name", family("Tahoma")},
    {"timeline_font_style", enumeration(0)},  // font_style normal
    {"timeline_font_weight", enumeration(0)},  // font_weight normal
    {"timeline_font_size", real(11)},
    {"timeline_font_color", colour(1, 1, 1, 1)},
    {"timeline_key_mark_size", pair(9, 9)},
    {"timeline_key_mark_color_normal", colour(1, 1, 0, 1)},
    {"timeline_key_mark_color_hover", colour(1, 1, 1, 1)},
    {"timeline_key_mark_image", picture()},
    {"timeline_loop_mark_image", picture()},
    {"timeline_loop_mark_color", colour(0.353f, 0.557f, 0.204f, 1)},
    {"timeline_loop_back_color", colour(0.353f, 0.557f, 0.204f, 0.2f)},
};

// The families no widget of the system reads.
const row other_families[] = {
    {"colorcontrol_gradient_1", any_colour()},
    {"colorcontrol_gradient_2", any_colour()},
    {"colorcontrol_border_color_normal", any_colour()},
    {"colorcontrol_border_color_hover", any_colour()},
    {"colorcontrol_border_color_focus", any_colour()},
    {"colorcontrol_back_color_disabled", any_colour()},
    {"dropdown_text_part_color", any_colour()},
    {"dropdown_text_part_color_hover", any_colour()},
    {"dropdown_gradient_text", any_flag()},
    {"dropdown_gradient_text_1", any_colour()},
    {"dropdown_gradient_text_2", any_colour()},
    {"dropdown_button_part_color", any_colour()},
    {"dropdown_button_part_color_hover", any_colour()},
    {"dropdown_gradient_button", any_flag()},
    {"dropdown_gradient_button_1", any_colour()},
    {"dropdown_gradient_button_2", any_colour()},
    {"dropdown_button_image", picture()},
    {"dropdown_border_color_normal", any_colour()},
    {"dropdown_border_color_hover", any_colour()},
    {"dropdown_border_color_focus", any_colour()},
    {"dropdown_font_name", family("Tahoma")},
    {"dropdown_font_style", any_enumeration()},
    {"dropdown_font_weight", any_enumeration()},
    {"dropdown_font_color", any_colour()},
    {"dropdown_font_color_extra", any_colour()},
    {"dropdown_font_size", any_real()},
    {"dropdown_font_size_extra", any_real()},
    {"dropdown_text_align", any_enumeration()},
    {"menubar_back_color_selected", any_colour()},
    {"menubar_back_color_highlight", any_colour()},
    {"menubar_font_name", family("Tahoma")},
    {"menubar_font_style", any_enumeration()},
    {"menubar_font_weight", any_enumeration()},
    {"menubar_font_color", any_colour()},
    {"menubar_font_color_selected", any_colour()},
    {"menubar_font_color_highlight", any_colour()},
    {"menubar_font_size", any_real()},
    {"splitpanel_back_color", any_colour()},
    {"splitpanel_border_color_1", any_colour()},
    {"splitpanel_border_color_2", any_colour()},
    {"splitpanel_mark_color", any_colour()},
    {"splitpanel_split_thickness", any_whole()},
    {"multicolumn_header_color", any_colour()},
    {"multicolumn_header_divider_color", any_colour()},
    {"multicolumn_header_font_name", family("Verdana")},
    {"multicolumn_header_font_style", any_enumeration()},
    {"multicolumn_header_font_weight", any_enumeration()},
    {"multicolumn_header_font_color", any_colour()},
    {"multicolumn_header_font_size", any_real()},
    {"multicolumn_font_name", family("Verdana")},
    {"multicolumn_font_style", any_enumeration()},
    {"multicolumn_font_weight", any_enumeration()},
    {"multicolumn_font_size", any_real()},
    {"multicolumn_font_color", any_colour()},
    {"multicolumn_font_color_selected", any_colour()},
    {"multicolumn_font_color_disabled", any_colour()},
    {"multicolumn_back_color_selected", any_colour()},
    {"multicolumn_font_color_highlighted", any_colour()},
    {"multicolumn_divider_color", any_colour()},
    {"multicolumn_line_color", any_colour()},
    {"tabcontainer_line_color", any_colour()},
    {"tabbutton_gradient_1", any_colour()},
    {"tabbutton_gradient_2", any_colour()},
    {"tabbutton_gradient_1_selected", any_colour()},
    {"tabbutton_gradient_2_selected", any_colour()},
    {"tabbutton_gradient_1_hover", any_colour()},
    {"tabbutton_font_name", family("Tahoma")},
    {"tabbutton_font_style", any_enumeration()},
    {"tabbutton_font_weight", any_enumeration()},
    {"tabbutton_font_size", any_real()},
    {"tabbutton_font_color", any_colour()},
    {"tabbutton_font_color_selected", any_colour()},
    {"float_font_name", family("Tahoma")},
    {"float_font_style", any_enumeration()},
    {"float_font_weight", any_enumeration()},
    {"float_font_size", any_real()},
    {"float_font_color", any_colour()},
    {"float_font_color_disabled", any_colour()},
    {"float_input_back_color", any_colour()},
    {"float_input_font_color", any_colour()},
    {"float_input_font_default_text_color", any_colour()},
    {"float_precision", any_whole()},
    {"multicontrol_font_name", family("Tahoma")},
    {"multicontrol_font_size", any_real()},
    {"multicontrol_font_weight", any_enumeration()},
    {"multicontrol_font_style", any_enumeration()},
    {"multicontrol_font_color", any_colour()},
    {"multicontrol_lock_image", picture()},
    {"input_border_color", any_colour()},
    {"input_selection_color", any_colour()},
    {"input_ime_cursor_color", any_colour()},
    {"input_ime_block_color", any_colour()},
    {"input_font_name", family("Tahoma")},
    {"input_font_style", any_enumeration()},
    {"input_font_weight", any_enumeration()},
    {"input_font_size", any_real()},
    {"input_font_color", any_colour()},
    {"input_font_color_selected", any_colour()},
    {"input_inside_margins", any_pair()},
    {"input_font_default_text_color", any_colour()},
    {"browser_back_color", any_colour()},
    {"browser_back_color_hover", any_colour()},
    {"browser_back_color_selected", any_colour()},
    {"browser_font_color", any_colour()},
    {"browser_font_color_hover", any_colour()},
    {"browser_font_color_selected", any_colour()},
    {"browser_font_name", family("Tahoma")},
    {"browser_font_style", any_enumeration()},
    {"browser_font_weight", any_enumeration()},
    {"browser_font_weight_selected", any_enumeration()},
    {"browser_font_size", any_real()},
    {"browser_scroll_width", any_whole()},
    {"browser_expand_image", picture()},
    {"browser_folder_image", picture()},
    {"browser_pack_image", picture()},
    {"browser_stared_image", picture()},
    {"browser_alien_image", picture()},
    {"browser_virtual_image", picture()},
    {"editparam_height", any_whole()},
    {"editparam_margins", any_pair()},
    {"editparam_flex_param", any_flag()},
    {"editparam_param_offset", any_whole()},
    {"editparam_back_color", any_colour()},
    {"editparam_back_color_hover", any_colour()},
    {"editparam_font_color", any_colour()},
    {"editparam_font_color_disabled", any_colour()},
    {"editparam_font_name", family("Tahoma")},
    {"editparam_font_style", any_enumeration()},
    {"editparam_font_weight", any_enumeration()},
    {"editparam_font_size", any_real()},
    {"editparam_title_height", any_whole()},
    {"editparam_title_back_color", any_colour()},
    {"editparam_title_font_weight", any_enumeration()},
    {"editparam_title_font_color", any_colour()},
    {"editparam_icon_image", picture()},
    {"editparam_combo_size", any_pair()},
    {"editparam_float_size", any_pair()},
    {"editparam_keyframe_color", any_colour()},
    {"editparam_keyframe_color_active", any_colour()},
    {"editparam_keyframe_color_inactive", any_colour()},
    {"editparam_keyframe_size", any_whole()},
    {"multiwindow_back_color", any_colour()},
    {"multiwindow_border_width", any_whole()},
    {"multiwindow_border_color", any_colour()},
    {"multiwindow_title_back_color", any_colour()},
    {"multiwindow_tab_color", any_colour()},
    {"multiwindow_tab_color_selected", any_colour()},
    {"multiwindow_tab_gradient", any_flag()},
    {"multiwindow_tab_gradient_1", any_colour()},
    {"multiwindow_tab_gradient_2", any_colour()},
    {"multiwindow_tab_gradient_1_selected", any_colour()},
    {"multiwindow_tab_gradient_2_selected", any_colour()},
    {"multiwindow_tab_line_color", any_colour()},
    {"multiwindow_tab_line_color_selected", any_colour()},
    {"multiwindow_tab_split_line_color", any_colour()},
    {"multiwindow_tab_font_name", family("Verdana")},
    {"multiwindow_tab_font_style", any_enumeration()},
    {"multiwindow_tab_font_weight", any_enumeration()},
    {"multiwindow_tab_font_size", any_real()},
    {"multiwindow_tab_font_color", any_colour()},
    {"multiwindow_tab_height", any_whole()},
    {"multiwindow_button_color", any_colour()},
    {"multiwindow_button_color_hover", any_colour()},
    {"multiwindow_button_image", picture()},
    {"multiwindow_button_border_color_hover", any_colour()},
    {"node_back_color", any_colour()},
    {"node_expand_button_image", picture()},
    {"node_border_color_normal", any_colour()},
    {"node_border_color_hover", any_colour()},
    {"node_border_color_selected", any_colour()},
    {"node_border_color_focus", any_colour()},
    {"node_port_back_color_normal", any_colour()},
    {"node_port_back_color_hover", any_colour()},
    {"node_port_border_color_normal", any_colour()},
    {"node_port_border_color_hover", any_colour()},
    {"node_port_output_image", picture()},
    {"node_port_input_image", picture()},
    {"node_link_color_normal", any_colour()},
    {"node_link_color_ghost", any_colour()},
    {"node_link_color_hover", any_colour()},
    {"node_link_color_selected", any_colour()},
    {"node_link_color_selected_hover", any_colour()},
    {"node_link_glow", any_flag()},
    {"node_link_thickness", any_real()},
    {"node_canvas_grid_color", any_colour()},
    {"node_canvas_selection_back_color", any_colour()},
    {"node_canvas_selection_border_color", any_colour()},
    {"params_node_panel_size", any_pair()},
    {"params_node_panel_port_output_size", any_pair()},
    {"params_node_panel_port_input_size", any_pair()},
    {"params_node_panel_font_color", any_colour()},
    {"params_node_panel_font_name", characters("tahoma")},
    {"params_node_panel_font_size", any_real()},
    {"params_node_panel_font_weight", any_enumeration()},
    {"params_node_panel_font_style", any_enumeration()},
    {"curve_editor_mark_color_normal", any_colour()},
    {"curve_editor_mark_color_hover", any_colour()},
    {"curve_editor_mark_image", picture()},
    {"curve_editor_mark_control_image", picture()},
    {"curve_editor_mark_control_color", any_colour()},
    {"curve_editor_curve_thickness", any_real()},
    {"curve_editor_grid_color", any_colour()},
};

// Reads a T out of the raw bytes of a style's value. The string must hold at least sizeof(T)
// bytes, or memcpy would read past its end, which is why check() asserts the size before it calls
// this. T has to be trivially copyable, and the bytes are taken in the machine's own order.
template <typename T>
T bytes_as(const std::string& bytes)
{
    T value{};
    // Copying instead of casting the pointer avoids alignment and aliasing trouble, since a
    // character buffer need not be aligned for a float or an integer.
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// Judges one row. The ASSERT macros return from this function only, not from the test that calls
// it, so a missing key or a wrong size ends this row and the remaining rows are still checked.
// They also need the return type to be void.
void check(const row& r)
{
    // The same lines serve every row, so without this trace a failure would show values but not
    // the key they belong to.
    SCOPED_TRACE(std::string(r.key.view()));
    const auto found = theme::default_map.find(r.key);
    // Has to stop here on a missing key, because found would be the end iterator and must not be
    // dereferenced.
    ASSERT_NE(found, theme::default_map.end());
    const theme_style& style = found->second;
    const std::vector<float>& n = r.value.numbers;
    // A style keeps its content in one of two places. Anything that is not a colour must leave all
    // four components at zero, and a colour must leave the value string empty, so an entry filled
    // in the wrong place fails even if its bytes are right.
    if (r.value.of != kind::colour) {
        EXPECT_EQ(style.color.red, 0.0f);
        EXPECT_EQ(style.color.green, 0.0f);
        EXPECT_EQ(style.color.blue, 0.0f);
        EXPECT_EQ(style.color.alpha, 0.0f);
    }
    switch (r.value.of) {
    case kind::colour:
        EXPECT_TRUE(style.value.empty());
        if (!n.empty()) {
            // Comparing whole vectors puts all four components in one failure message. The extra
            // parentheses keep the preprocessor from splitting the braced list at its commas into
            // further macro arguments.
            EXPECT_EQ((std::vector<float>{style.color.red, style.color.green, style.color.blue, style.color.alpha}),
                      n);
        }
        break;
    case kind::real:
        ASSERT_EQ(style.value.size(), 4u);
        if (!n.empty()) {
            // default_border_width, given as real(1), passes when the four bytes read as 1.0f. An
            // integer 1 stored there has the right size but would read as a tiny number close to
            // zero and fail.
            EXPECT_EQ(bytes_as<float>(style.value), n[0]);
        }
        break;
    case kind::whole:
        ASSERT_EQ(style.value.size(), 4u);
        if (!n.empty()) {
            // The reverse of the case above: scroll_min_size expects the integer 50, while the
            // bytes of 50.0f would read as 1112014848, so a float stored there fails.
            EXPECT_EQ(bytes_as<std::int32_t>(style.value), static_cast<std::int32_t>(n[0]));
        }
        break;
    case kind::flag:
        ASSERT_EQ(style.value.size(), 1u);
        // Rules out bytes other than the two a bool may hold, also for rows that give no value.
        // The cast keeps a byte of 0xFF at 255 whether or not char is signed.
        EXPECT_LE(static_cast<unsigned char>(style.value[0]), 1u);
        if (!n.empty()) {
            EXPECT_EQ(static_cast<unsigned char>(style.value[0]), static_cast<unsigned char>(n[0]));
        }
        break;
    case kind::pair: {
        ASSERT_EQ(style.value.size(), 8u);
        const _vec2<int> p = bytes_as<_vec2<int>>(style.value);
        if (!n.empty()) {
            // Going through std::vector<int> needs neither an equality operator nor a printer for
            // _vec2, and the message shows both numbers. For timeline_mark_height, pair(10, 5), x
            // must read back as 10 and y as 5.
            EXPECT_EQ((std::vector<int>{p.x, p.y}), (std::vector<int>{static_cast<int>(n[0]), static_cast<int>(n[1])}));
        }
        break;
    }
    case kind::family:
        EXPECT_EQ(style.value, r.value.text);
        break;
    case kind::characters:
        // The zero is appended as a string of length one, because a literal holding just a zero
        // would be taken as an empty C string and add nothing. For tahoma this gives 6 + 1 = 7
        // bytes.
        EXPECT_EQ(style.value, r.value.text + std::string(1, '\0'));
        break;
    case kind::picture:
        // The value has to be as large as an image_stream object. The size is taken with sizeof,
        // so it follows the build and no byte count is fixed here; the content of the bytes is not
        // compared.
        EXPECT_EQ(style.value.size(), sizeof(image_stream));
        break;
    }
}

TEST(DefaultThemeTable, EveryKeyHasItsDocumentedKindAndValue)
{
    // Being a set, it counts a key typed twice only once, whether within one array or across both,
    // and the total further down then falls short.
    std::set<std::string> documented;
    for (const row& r : read_by_widgets) {
        check(r);
        // Reached even when check() failed for the row, so a wrong or missing entry is reported by
        // check() and does not upset the count as well.
        documented.insert(std::string(r.key.view()));
    }
    for (const row& r : other_families) {
        check(r);
        documented.insert(std::string(r.key.view()));
    }
    // A key deleted from both the toolkit's table and the arrays would still agree in both
    // directions; the fixed total is what catches it. Adding a key therefore takes a new row and a
    // new total, and the loop below fails for a key in the map that has no row.
    EXPECT_EQ(documented.size(), 295u);

    // Nothing beyond the documented keys.
    for (const auto& [key, style] : theme::default_map)
        EXPECT_EQ(documented.count(std::string(key.view())), 1u) << "undocumented key " << key.view();
}

}  // namespace
}  // namespace qvsdk::ui
