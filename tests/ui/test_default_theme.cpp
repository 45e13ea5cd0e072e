/*
 * Checks the built-in theme table from three sides: the kind of value behind each key, a sample of
 * exact values, and the embedded pictures. The kind and picture tests walk theme::default_map
 * directly, while the sample goes mainly through a theme object and its typed getter. A picture's
 * value is the raw bytes of an image_stream, copied out before use. image_cases states what each
 * picture should be, and its length must match the number of image keys in the table.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qvsdk/ui/bitmap.h"
#include "qvsdk/ui/widget_themes.h"

namespace qvsdk::ui {
namespace {

// Finds a style by a linear search. A missing key records a failure without stopping the test, and
// the static empty style gives the returned reference something that outlives the call.
const theme_style& lookup(std::string_view key)
{
    for (const auto& [k, style] : theme::default_map) {
        if (k.view() == key)
            return style;
    }
    static const theme_style none;
    ADD_FAILURE() << "missing key " << key;
    return none;
}

bool ends_with(std::string_view text, std::string_view end)
{
    // The length test has to come first, as substr would throw when the subtraction wraps for a
    // shorter text.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "tabbutton_gradient_1" is a colour; "dropdown_gradient_text" is the switch
// that turns such a gradient on.
bool is_gradient_end(std::string_view name)
{
    return name.find("gradient") != name.npos && !ends_with(name, "_gradient") && !ends_with(name, "_gradient_text") &&
           !ends_with(name, "_gradient_button");
}

TEST(DefaultTheme, HoldsEveryKeyOnceWithAValueOfItsKind)
{
    // Adding or removing a key means changing this number.
    EXPECT_EQ(theme::default_map.size(), 295u);
    for (const auto& [key, style] : theme::default_map) {
        const std::string_view name = key.view();
        SCOPED_TRACE(std::string(name));
        if (ends_with(name, "_image")) {
            EXPECT_EQ(style.value.size(), sizeof(image_stream));
        } else if (name.find("_color") != name.npos || is_gradient_end(name)) {
            // A colour leaves the value string empty; SpotValues checks a few of the colours
            // themselves.
            EXPECT_TRUE(style.value.empty());
        } else if (ends_with(name, "_font_name")) {
            EXPECT_FALSE(style.value.empty());
        } else {
            // One byte fits a bool, four an int or float, and eight a pair of ints such as the
            // margins.
            EXPECT_TRUE(style.value.size() == 1 || style.value.size() == 4 || style.value.size() == 8)
                << style.value.size();
        }
    }
}

TEST(DefaultTheme, SpotValues)
{
    theme t(nullptr);
    // Compares each channel with a tolerance for the last bits of rounding, and names the key in
    // the message since all colour failures come from the same lines.
    const auto colour = [&](style_key key, vec4 expected) {
        const vec4 actual = t.get_style_value<vec4>(key);
        EXPECT_FLOAT_EQ(actual.red, expected.red) << key.view();
        EXPECT_FLOAT_EQ(actual.green, expected.green) << key.view();
        EXPECT_FLOAT_EQ(actual.blue, expected.blue) << key.view();
        EXPECT_FLOAT_EQ(actual.alpha, expected.alpha) << key.view();
    };
    colour("default_back_color", {1, 0, 1, 1});
    colour("checkbox_border_color_focus", {0.255f, 0.584f, 0.753f, 1});
    colour("button_color_toggle", {0.188f, 0.29f, 0.506f, 1});
    colour("tooltip_back_color", {0.106f, 0.106f, 0.11f, 1});
    colour("tooltip_font_color", {0.655f, 0.655f, 0.655f, 1});
    colour("timeline_loop_back_color", {0.353f, 0.557f, 0.204f, 0.2f});

    EXPECT_FLOAT_EQ(t.get_style_value<float>("default_border_width"), 1.0f);
    EXPECT_FLOAT_EQ(t.get_style_value<float>("button_font_size"), 11.0f);
    EXPECT_EQ(t.get_style_value<std::int32_t>("checkbox_text_gap"), 5);
    EXPECT_EQ(t.get_style_value<std::int32_t>("scroll_min_size"), 50);
    EXPECT_EQ(t.get_style_value<std::int32_t>("timeline_indicator_width"), 9);
    EXPECT_EQ(t.get_style_value<font_weight>("button_font_weight"), font_weight::bold);
    EXPECT_EQ(t.get_style_value<font_weight>("tooltip_title_font_weight"), font_weight::bold);
    EXPECT_EQ(t.get_style_value<text_align>("message_popup_text_align"), text_align::center);
    EXPECT_EQ(t.get_style_value<text_valign>("label_text_valign"), text_valign::center);
    EXPECT_FALSE(t.get_style_value<bool>("button_back_image_strech"));
    const _vec2<int> margins = t.get_style_value<_vec2<int>>("message_popup_window_margins");
    EXPECT_EQ(margins.x, 20);
    EXPECT_EQ(margins.y, 20);
    const _vec2<int> timeline = t.get_style_value<_vec2<int>>("timeline_margins");
    EXPECT_EQ(timeline.x, 5);
    EXPECT_EQ(timeline.y, 10);
    EXPECT_EQ(t.get_style_value<std::string>("button_font_name"), "Tahoma");
    EXPECT_EQ(t.get_style_value<std::string>("multicolumn_font_name"), "Verdana");
    // Read from the table itself: the length 7 takes in the terminating zero after the six
    // letters, so the stored value has to contain it.
    EXPECT_EQ(lookup("params_node_panel_font_name").value, std::string("tahoma", 7));
}

// Describes one strip of frames stacked from top to bottom. Width and height are the pixels of the
// whole strip, scale is the pixels per logical unit, and a width of 0 marks a key without a
// picture. timeline_key_mark_image, 36 x 72 with 2 frames at scale 4, has frames 36 pixels high
// and a logical size of 9 x 18.
struct image_case {
    const char* key;
    int width;
    int height;
    std::uint32_t frames;
    float scale;
};

const image_case image_cases[] = {
    {"checkbox_image", 14, 28, 2, 1},
    {"message_popup_image", 28, 24, 1, 1},
    {"dropdown_button_image", 8, 5, 1, 1},
    {"button_back_image", 0, 0, 1, 1},
    {"multicontrol_lock_image", 18, 144, 8, 1},
    {"scroll_button_arrow_image", 8, 8, 1, 1},
    {"browser_expand_image", 12, 96, 8, 1},
    {"browser_folder_image", 20, 20, 1, 1},
    {"browser_pack_image", 20, 20, 1, 1},
    {"browser_stared_image", 20, 20, 1, 1},
    {"browser_alien_image", 20, 20, 1, 1},
    {"browser_virtual_image", 20, 20, 1, 1},
    {"editparam_icon_image", 0, 0, 1, 1},
    {"multiwindow_button_image", 5, 10, 1, 1},
    {"node_expand_button_image", 12, 96, 8, 1},
    {"node_port_output_image", 40, 80, 2, 4},
    {"node_port_input_image", 40, 80, 2, 4},
    {"timeline_indicator_image", 28, 40, 1, 4},
    {"timeline_key_mark_image", 36, 72, 2, 4},
    {"timeline_loop_mark_image", 64, 32, 1, 4},
    {"curve_editor_mark_image", 44, 132, 3, 4},
    {"curve_editor_mark_control_image", 44, 132, 3, 4},
};

// The bytes are widened to 32 bits unsigned before the shifts, as a byte of 128 or more shifted by
// 24 would not fit a signed int.
std::uint32_t big_endian(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

TEST(DefaultTheme, EveryImageIsAPngOfItsStatedSizeFramesAndScale)
{
    std::size_t image_keys = 0;
    for (const auto& [key, style] : theme::default_map)
        image_keys += ends_with(key.view(), "_image") ? 1 : 0;
    // A new image key without a row in image_cases fails here.
    EXPECT_EQ(image_keys, std::size(image_cases));

    theme t(nullptr);
    for (const image_case& c : image_cases) {
        SCOPED_TRACE(c.key);
        image_stream stream{};
        // Copied rather than cast, because a string's bytes need not be aligned for an
        // image_stream.
        std::memcpy(&stream, lookup(c.key).value.data(), sizeof stream);
        EXPECT_EQ(stream.frames, c.frames);
        EXPECT_FLOAT_EQ(stream.scale, c.scale);
        if (c.width == 0) {
            EXPECT_EQ(stream.data, nullptr);
            EXPECT_EQ(stream.size, 0u);
            bitmap none;
            EXPECT_FALSE(none.load_image(stream));
            continue;
        }

        ASSERT_NE(stream.data, nullptr);
        // 33 bytes are the signature (8) and the whole header chunk: length 4, type 4, data 13,
        // checksum 4. Hence the type at 12, the width at 16 and the height at 20.
        ASSERT_GT(stream.size, 33u);
        static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        EXPECT_EQ(std::memcmp(stream.data, signature, 8), 0);
        EXPECT_EQ(std::memcmp(stream.data + 12, "IHDR", 4), 0);
        EXPECT_EQ(big_endian(stream.data + 16), static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(big_endian(stream.data + 20), static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(static_cast<std::uint32_t>(c.height) % c.frames, 0u);

        // Decoded for real; the logical size is the pixel size over the scale.
        bitmap picture;
        ASSERT_TRUE(picture.load_image(stream));
        const _vec2<int> size = picture.get_size();
        EXPECT_EQ(size.x, static_cast<int>(static_cast<float>(c.width) / c.scale));
        EXPECT_EQ(size.y, static_cast<int>(static_cast<float>(c.height) / c.scale));

        // Not blank: some pixel of every frame is drawn.
        bitmap_data pixels = picture.lock();
        const int frame_height = c.height / static_cast<int>(c.frames);
        for (int frame = 0; frame < static_cast<int>(c.frames); ++frame) {
            bool drawn = false;
            // Pixels are four bytes with alpha last. One pixel that is not fully transparent is
            // enough, and drawn then stops both loops.
            for (int y = frame * frame_height; y < (frame + 1) * frame_height && !drawn; ++y) {
                for (int x = 0; x < c.width && !drawn; ++x)
                    drawn = pixels.pixels[y * pixels.pitch + x * 4 + 3] != 0;
            }
            // EXPECT rather than ASSERT, so that unlock below still runs after a failure.
            EXPECT_TRUE(drawn) << "frame " << frame;
        }
        picture.unlock(pixels);
    }
}

TEST(DefaultTheme, KeysWithTheSamePictureShareItsBytes)
{
    const auto data_of = [](std::string_view key) {
        image_stream stream{};
        std::memcpy(&stream, lookup(key).value.data(), sizeof stream);
        return stream.data;
    };
    // Compares addresses, not contents: keys with one picture must point at the same bytes in
    // memory.
    EXPECT_EQ(data_of("browser_expand_image"), data_of("node_expand_button_image"));
    EXPECT_EQ(data_of("node_port_output_image"), data_of("node_port_input_image"));
    // Both strips are 44 x 132 with 3 frames, so their listed sizes would not tell them apart.
    EXPECT_NE(data_of("curve_editor_mark_image"), data_of("curve_editor_mark_control_image"));
}

}  // namespace
}  // namespace qvsdk::ui
