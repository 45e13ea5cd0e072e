/*
 * Checks the style table that BuildInstallerTheme returns: its size, the toolkit defaults it
 * replaces, values of several types, the embedded pictures, and the look that plain toolkit
 * widgets take from it. The first test examines the table alone. The others assign it to the
 * shared theme::plugin_map and read it back through a widget's theme, which falls back to the
 * toolkit's default for a key the table lacks.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "installer_images.h"
#include "installer_test_support.h"
#include "installer_theme.h"
#include "qvsdk/ui/bitmap.h"
#include "qvsdk/ui/widgets/generic_button.h"
#include "qvsdk/ui/widgets/text_label.h"
#include "widget_test_support.h"

namespace qvsdk::ui {
namespace {

using installer::testing::colour;

class InstallerTheme : public testing::widgets_test {};

TEST_F(InstallerTheme, FourteenKeysRestyleTheToolkitAndTheRestAreTheInstallersOwn)
{
    const theme::style_map table = BuildInstallerTheme();
    // Adding or dropping a key changes this count. With 14 keys shared with the toolkit, 69 are
    // the installer's own.
    EXPECT_EQ(table.size(), 83u);
    std::vector<std::string> overridden;
    for (const auto& [key, value] : table) {
        // A key counts as overriding when the toolkit's default table has it too, whatever the two
        // values are.
        if (theme::default_map.count(key) != 0)
            overridden.push_back(std::string(key.view()));
    }
    // Sorted so that the comparison does not depend on the order in which the table is walked.
    std::sort(overridden.begin(), overridden.end());
    EXPECT_EQ(overridden,
              (std::vector<std::string>{"button_border_color_hover", "button_border_color_normal", "button_color_hover",
                                        "button_color_normal", "button_font_color", "button_font_color_hover",
                                        "button_font_name", "button_font_size", "button_font_weight",
                                        "checkbox_font_color", "checkbox_font_name", "checkbox_image",
                                        "label_font_color", "label_font_name"}));
}

TEST_F(InstallerTheme, ValuesOfEachKind)
{
    theme::plugin_map = BuildInstallerTheme();
    const theme& t = win.get_root_widget().get_theme();
    EXPECT_EQ(t.get_style_value<std::int32_t>("header_size"), 64);
    EXPECT_EQ(t.get_style_value<std::int32_t>("footer_size"), 50);
    EXPECT_EQ(t.get_style_value<_vec2<int>>("banner_size").x, 450);
    EXPECT_EQ(t.get_style_value<_vec2<int>>("banner_size").y, 500);
    EXPECT_EQ(t.get_style_value<_vec2<int>>("notifications_error_window_margins").x, 40);
    EXPECT_EQ(t.get_style_value<float>("title_font_size"), 29.0f);
    EXPECT_EQ(t.get_style_value<std::string>("license_label_font_name"), "Arial");
    EXPECT_EQ(t.get_style_value<font_weight>("installed_check_font_wight"), font_weight::bold);
    EXPECT_EQ(t.get_style_value<font_style>("intro_version_font_style"), font_style::italic);
    EXPECT_EQ(t.get_style_value<text_valign>("label_intro_text_valign"), text_valign::top);
    EXPECT_EQ(t.get_style_value<text_align>("notifications_text_alignment"), text_align::center);
    // Colours are compared as text with three decimals, which keeps float rounding out of the
    // test.
    EXPECT_EQ(colour(t.get_style_value<vec4>("title_font_color")), "0.114 0.725 0.329 1.000");
    // Not in the table: the toolkit's default.
    EXPECT_EQ(t.get_style_value<float>("label_font_size"), 11.0f);
    // Filling it again gives the same values.
    theme::plugin_map = BuildInstallerTheme();
    // The reference t was taken before the table was replaced, so this also shows that lookups
    // read the current table.
    EXPECT_EQ(colour(t.get_style_value<vec4>("main_back_color")), "0.071 0.071 0.071 1.000");
}

TEST_F(InstallerTheme, PicturesHaveTheirSizesAndFrames)
{
    theme::plugin_map = BuildInstallerTheme();
    const theme& t = win.get_root_widget().get_theme();
    // Width and height are those of the whole strip, with the frames stacked downwards: 14 by 28
    // with 2 frames makes two pictures of 14 by 14.
    struct expected {
        style_key key;
        int width;
        int height;
        std::uint32_t frames;
    };
    for (const expected& e : {expected{"background_image", 576, 494, 1}, expected{"logo_image", 118, 36, 1},
                              expected{"checkbox_image", 14, 28, 2}, expected{"installed_check_image", 18, 36, 2}}) {
        SCOPED_TRACE(std::string(e.key.view()));
        const image_stream stream = t.get_style_value<image_stream>(e.key);
        EXPECT_EQ(stream.frames, e.frames);
        EXPECT_EQ(stream.scale, 1.0f);
        bitmap picture;
        // An assertion that ends the test, since the sizes read below mean something only for a
        // picture that was decoded.
        ASSERT_TRUE(picture.load_image(stream));
        EXPECT_EQ(picture.get_size().x, e.width);
        EXPECT_EQ(picture.get_size().y, e.height);
    }

    // The banner is a progressive JPEG (start of frame 2) of 450 by 500.
    const image_stream banner = t.get_style_value<image_stream>("banner_image");
    // Compares the pointer, not the contents: the theme has to hand out the embedded array itself.
    ASSERT_EQ(banner.data, installer_image_banner);
    ASSERT_GT(banner.size, 4u);
    EXPECT_EQ(banner.data[0], 0xFF);
    EXPECT_EQ(banner.data[1], 0xD8);
    bool found = false;
    // Starts behind the two bytes FF D8 that open a JPEG. The bound is written as i + 8 < size
    // because the farthest read is data[i + 8], and size - 8 would wrap around for a tiny unsigned
    // size.
    for (std::uint64_t i = 2; i + 8 < banner.size && !found; ++i) {
        // After the marker come two bytes of length and one of precision, then height and width,
        // high byte first. 500 is 1 * 256 + 244 and 450 is 1 * 256 + 194.
        if (banner.data[i] == 0xFF && banner.data[i + 1] == 0xC2) {
            found = true;
            EXPECT_EQ(banner.data[i + 5] * 256 + banner.data[i + 6], 500);
            EXPECT_EQ(banner.data[i + 7] * 256 + banner.data[i + 8], 450);
        }
    }
    // Without this, a banner lacking the marker would pass with its size never compared.
    EXPECT_TRUE(found);
}

TEST_F(InstallerTheme, PlainWidgetsTakeTheInstallersLook)
{
    theme::plugin_map = BuildInstallerTheme();
    text_label label;
    label.create(win.get_root_widget(), {0, 0, 200, 20});
    label.set_text("Text", false, false);
    paint(label);
    EXPECT_EQ(pen().family, "verdana");
    // The table has no label_font_size, so this 11 is the toolkit's default.
    EXPECT_EQ(pen().size, 11.0f);
    EXPECT_EQ(colour(pen().text_color), "0.784 0.784 0.784 1.000");

    generic_button button(false);
    button.create(win.get_root_widget(), {0, 30, 100, 30});
    button.set_text("OK");
    const std::vector<std::string> drawn = paint(button);
    EXPECT_EQ(colour(pen().pen_color), "0.400 0.400 0.400 1.000");
    EXPECT_EQ(pen().family, "tahoma");
    // Unlike the label's size, this one comes from the table: button_font_size is among the
    // overridden keys.
    EXPECT_EQ(pen().size, 11.0f);
    EXPECT_EQ(pen().weight, font_weight::normal);
    EXPECT_EQ(colour(pen().text_color), "0.500 0.500 0.500 1.000");
}

}  // namespace
}  // namespace qvsdk::ui
