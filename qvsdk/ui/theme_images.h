#pragma once

#include <cstddef>

// The default theme's pictures: PNG files made by tools/theme_image_generator
// and built into the program. Keys that show the same picture share one array.

#define QV_UI_THEME_IMAGE(symbol)          \
    extern const unsigned char symbol[];   \
    extern const std::size_t symbol##_size;

QV_UI_THEME_IMAGE(theme_image_checkbox)
QV_UI_THEME_IMAGE(theme_image_message_popup)
QV_UI_THEME_IMAGE(theme_image_dropdown_button)
QV_UI_THEME_IMAGE(theme_image_multicontrol_lock)
QV_UI_THEME_IMAGE(theme_image_scroll_button_arrow)
QV_UI_THEME_IMAGE(theme_image_expand_button)
QV_UI_THEME_IMAGE(theme_image_browser_folder)
QV_UI_THEME_IMAGE(theme_image_browser_pack)
QV_UI_THEME_IMAGE(theme_image_browser_stared)
QV_UI_THEME_IMAGE(theme_image_browser_alien)
QV_UI_THEME_IMAGE(theme_image_browser_virtual)
QV_UI_THEME_IMAGE(theme_image_multiwindow_button)
QV_UI_THEME_IMAGE(theme_image_node_port)
QV_UI_THEME_IMAGE(theme_image_timeline_indicator)
QV_UI_THEME_IMAGE(theme_image_timeline_key_mark)
QV_UI_THEME_IMAGE(theme_image_timeline_loop_mark)
QV_UI_THEME_IMAGE(theme_image_curve_editor_mark)
QV_UI_THEME_IMAGE(theme_image_curve_editor_mark_control)

#undef QV_UI_THEME_IMAGE
