// Drawing, text and images of the Cocoa layer for real: a window with each
// widget kind as a screenshot, Tahoma measurements, and images decoded,
// locked, encoded and drawn.

#import <AppKit/AppKit.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "cocoa_test_support.h"
#include "qvsdk/ui/bitmap.h"
#include "qvsdk/ui/drawer.h"
#include "qvsdk/ui/native_bitmap.h"
#include "qvsdk/ui/native_drawer.h"
#include "qvsdk/ui/widgets/check_box.h"
#include "qvsdk/ui/widgets/flow_panel.h"
#include "qvsdk/ui/widgets/generic_button.h"
#include "qvsdk/ui/widgets/generic_panel.h"
#include "qvsdk/ui/widgets/scroll_bar.h"
#include "qvsdk/ui/widgets/text_label.h"
#include "qvsdk/ui/widgets/time_line.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/utils/macos/autorelease_pool.h"
#include "qvsdk/utils/qv_exception.h"
#include "png_writer.h"

namespace qvsdk::ui {
namespace {

using cocoa_test::pixels_unlike;

vec4 window_background()
{
    NSColor* c = [[NSColor windowBackgroundColor] colorUsingColorSpaceName:NSDeviceRGBColorSpace];
    return {static_cast<float>([c redComponent]), static_cast<float>([c greenComponent]),
            static_cast<float>([c blueComponent]), 1.0f};
}

// Pixels of the area that differ from both colours.
int pixels_unlike_both(const cocoa_test::picture& shot, const ivec4& area, const vec4& first, const vec4& second,
                       int tolerance)
{
    int count = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            count += pixels_unlike(shot, {x, y, 1, 1}, first, tolerance) == 1 &&
                     pixels_unlike(shot, {x, y, 1, 1}, second, tolerance) == 1;
    return count;
}

class CocoaDrawing : public ::testing::Test {
protected:
    void SetUp() override { QV_REQUIRE_DISPLAY(); }

    autorelease_pool pool;
};

TEST_F(CocoaDrawing, AWindowWithEachWidgetKindPaintsThemAll)
{
    window w;
    w.create("Widgets", {60, 60, 420, 260}, 0);
    generic_panel panel;
    panel.create(w.get_root_widget(), {10, 10, 150, 60});
    panel.set_background({0.2f, 0.4f, 0.8f, 1.0f});
    generic_button button(false);
    button.create(w.get_root_widget(), {180, 10, 100, 26});
    button.set_text("Button");
    check_box box;
    box.create(w.get_root_widget(), {180, 50, 160, 22});
    box.set_text("Check box");
    text_label label;
    label.create(w.get_root_widget(), {10, 90, 200, 20});
    label.set_text("Text label in Tahoma", false, false);
    time_line line;
    line.create(w.get_root_widget(), {10, 130, 280, 40});
    line.set_max_time(4.0f);
    line.add_keyframe(30);

    // A panel taller than its viewport, scrolled by a bar with buttons.
    generic_panel viewport;
    viewport.create(w.get_root_widget(), {300, 80, 90, 90});
    viewport.set_background({0.3f, 0.3f, 0.3f, 1.0f});
    generic_panel content;
    content.create(viewport, {0, 0, 90, 300});
    content.set_background({0.8f, 0.5f, 0.2f, 1.0f});
    scroll_bar bar(scroll_type::vertical, true);
    bar.create(w.get_root_widget(), {392, 80, 16, 90});
    bar.set_scroll_panel(&content);

    // Two panels in a row, laid out by a flow panel.
    flow_panel row(flow_type::horizontal, false, false, true, false);
    row.create(w.get_root_widget(), {10, 185, 200, 30});
    generic_panel first;
    first.create(row, {0, 0, 60, 30});
    first.set_background({0.1f, 0.7f, 0.3f, 1.0f});
    generic_panel second;
    second.create(row, {0, 0, 60, 30});
    second.set_background({0.7f, 0.1f, 0.3f, 1.0f});
    row.add_span(10);
    row.organize();

    // A label of formatted runs: bold, red, a link.
    text_label rich;
    rich.create(w.get_root_widget(), {220, 185, 180, 40});
    rich.set_html_text("<b>Bold</b> and <font color=\"#ff0000\">red</font> <a href=\"x\">link</a><br>", false,
                       false);
    rich.set_background({0.137f, 0.137f, 0.137f, 1.0f});
    w.show(true);

    const ivec4 client = w.get_client_rect();
    const cocoa_test::picture shot = cocoa_test::screenshot(client, "cocoa_widgets");
    ASSERT_EQ(shot.width, 420);
    ASSERT_EQ(shot.height, 260);
    // Nothing is drawn below the flow panel: the window's own background.
    EXPECT_EQ(pixels_unlike(shot, {10, 230, 400, 25}, window_background(), 3), 0);
    // The panel's colour inside its border.
    EXPECT_EQ(pixels_unlike(shot, {14, 14, 140, 50}, {0.2f, 0.4f, 0.8f, 1.0f}, 3), 0);
    // Text pixels where the label and the captions are: the label's are
    // neither the window's background nor the theme's magenta marker of a
    // label without a background of its own, which fills the label around
    // them.
    const vec4 no_background_marker{1.0f, 0.0f, 1.0f, 1.0f};
    EXPECT_GT(pixels_unlike_both(shot, {10, 90, 200, 20}, window_background(), no_background_marker, 40), 40);
    // The label's and the button's words whole where they belong: the
    // label's at its left, the button's bold caption centred in its face.
    EXPECT_TRUE(cocoa_test::shows_text(shot, {10, 90, 200, 20}, no_background_marker, {"Text label in Tahoma"},
                                       {"Tahoma", 11.0f, 0, 0}));
    EXPECT_TRUE(cocoa_test::shows_centred_caption(shot, {182, 12, 96, 22}, cocoa_test::colour_at(shot, 182, 12),
                                                  "Button", {"Tahoma", 11.0f, 2, 1}));
    EXPECT_GT(pixels_unlike(shot, {200, 50, 140, 22}, window_background(), 40), 30);
    // The button, the time line and the scroll bar paint their rectangles.
    EXPECT_GT(pixels_unlike(shot, {180, 10, 100, 26}, window_background(), 3), 100 * 26 / 2);
    EXPECT_GT(pixels_unlike(shot, {10, 130, 280, 40}, window_background(), 3), 280 * 40 / 2);
    EXPECT_GT(pixels_unlike(shot, {392, 80, 16, 90}, window_background(), 3), 16 * 90 / 2);
    // The scrolled content shows inside its viewport; the row's panels sit
    // side by side.
    EXPECT_LT(pixels_unlike(shot, {305, 85, 70, 80}, {0.8f, 0.5f, 0.2f, 1.0f}, 3), 70 * 80 / 10);
    EXPECT_LT(pixels_unlike(shot, {14, 189, 50, 20}, {0.1f, 0.7f, 0.3f, 1.0f}, 3), 50);
    const ivec4 next = second.get_rect();
    EXPECT_GE(next.x, 60);
    EXPECT_LT(pixels_unlike(shot, {10 + next.x + 4, 189, 50, 20}, {0.7f, 0.1f, 0.3f, 1.0f}, 3), 50);
    // The formatted label: light, red and blue text on its dark background.
    const ivec4 rich_area{220, 185, 180, 40};
    EXPECT_GT(pixels_unlike(shot, rich_area, {0.137f, 0.137f, 0.137f, 1.0f}, 60), 100);
    int red = 0;
    for (int y = rich_area.y; y < rich_area.y + rich_area.height; ++y)
        for (int x = rich_area.x; x < rich_area.x + rich_area.width; ++x)
            red += shot.at(x, y)[0] > 180 && shot.at(x, y)[1] < 120 && shot.at(x, y)[2] < 120;
    EXPECT_GT(red, 10);
}

TEST_F(CocoaDrawing, TahomaMeasuresTheSameEveryTimeAndZeroMeansNoLimit)
{
    window w;
    w.create("Text", {60, 60, 200, 100}, 0);
    drawer& d = *w.get_drawer();
    d.set_text_font("Tahoma", 11.0f, font_weight::normal, font_style::normal, false, draw_aliasing::antialiased);

    const _vec2<int> unlimited = d.calc_text_size("Hello World", {0, 0}, {});
    // Tahoma at 11 points: measured once, the same on every run.
    EXPECT_EQ(unlimited.x, 55);
    EXPECT_EQ(unlimited.y, 12);
    const _vec2<int> again = d.calc_text_size("Hello World", {500, 500}, {});
    EXPECT_EQ(again.x, unlimited.x);
    EXPECT_EQ(again.y, unlimited.y);
    // A narrow box wraps at the space: two lines.
    const _vec2<int> wrapped = d.calc_text_size("Hello World", {40, 0}, {});
    EXPECT_LT(wrapped.x, unlimited.x);
    EXPECT_GE(wrapped.y, 2 * unlimited.y - 1);

    // Bold is wider; a family that is not installed measures as Tahoma.
    d.set_text_font("Tahoma", 11.0f, font_weight::bold, font_style::normal, false, draw_aliasing::antialiased);
    EXPECT_GT(d.calc_text_size("Hello World", {0, 0}, {}).x, unlimited.x);
    d.set_text_font("No Such Family", 11.0f, font_weight::normal, font_style::normal, false,
                    draw_aliasing::antialiased);
    EXPECT_EQ(d.calc_text_size("Hello World", {0, 0}, {}).x, unlimited.x);

    // A run of bold over "World" widens the same text.
    text_full_format bold;
    bold.weight = font_weight::bold;
    bold.family = "Tahoma";
    bold.size = 11.0f;
    bold.first = 6;
    bold.end = 11;
    const _vec2<int> with_run = d.calc_text_size("Hello World", {0, 0}, {bold});
    EXPECT_GT(with_run.x, unlimited.x);
    // The rectangle of "World" starts after "Hello ".
    const ivec4 world = d.get_string_rect("Hello World", {6, 11}, {0, 0}, {bold});
    EXPECT_GT(world.x, 20);
    EXPECT_GT(world.width, 20);

    const std::vector<float> offsets = d.calc_char_offsets("ab");
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_FLOAT_EQ(offsets[0], 1.0f);
    EXPECT_GT(offsets[1], 3.0f);
}

// Text pixels of a label drawn light on dark: per row of the area.
std::vector<int> ink_rows(const cocoa_test::picture& shot, const ivec4& area)
{
    std::vector<int> rows;
    for (int y = area.y; y < area.y + area.height; ++y)
        rows.push_back(cocoa_test::pixels_unlike(shot, {area.x, y, area.width, 1}, {0.1f, 0.1f, 0.1f, 1.0f}, 40));
    return rows;
}

TEST_F(CocoaDrawing, ALabelFittedToItsCentredTextShowsItWhole)
{
    // Each text in a label as tall as its text, centred vertically, beside
    // the same text at the top of a roomy label: both show the same pixels.
    struct fitted_case {
        const char* name;
        const char* text;
        float size;
        bool auto_width;
    };
    const fitted_case cases[] = {
        {"wrapped_message", "The installation of QV Pelorin for After Effects CC2017 failed!\n"
                            "Authorization request was denied (Error code: 400).",
         12.0f, false},
        {"single_line", "Quorvel Software License Agreement", 11.0f, true},
        {"large_lines", "Tall letters: lfhdbk\nAnd more: THE END", 16.0f, false},
    };
    for (const fitted_case& c : cases) {
        SCOPED_TRACE(c.name);
        window w;
        w.create("Fitted", {60, 60, 400, 300}, 0);
        const auto prepare = [&](text_label& label, text_valign valign) {
            theme& t = label.get_theme();
            t.set_style_value("label_font_size", c.size);
            t.set_style_value("label_font_color", vec4{0.9f, 0.9f, 0.9f, 1.0f});
            t.set_style_value("label_text_align", text_align::center);
            t.set_style_value("label_text_valign", valign);
        };
        text_label fitted;
        prepare(fitted, text_valign::center);
        fitted.create(w.get_root_widget(), {10, 10, 320, 100});
        fitted.set_background({0.1f, 0.1f, 0.1f, 1.0f});
        fitted.set_text(c.text, c.auto_width, true);
        const ivec4 box = fitted.get_rect();
        ASSERT_GT(box.height, 8);
        text_label roomy;
        prepare(roomy, text_valign::top);
        roomy.create(w.get_root_widget(), {10, box.y + box.height + 20, box.width, box.height + 30});
        roomy.set_background({0.1f, 0.1f, 0.1f, 1.0f});
        roomy.set_text(c.text, false, false);
        w.show(true);

        const cocoa_test::picture shot =
            cocoa_test::screenshot(w.get_client_rect(), std::string("cocoa_fitted_label_") + c.name);
        ASSERT_EQ(shot.width, 400);
        // The window's own background between the two labels.
        EXPECT_EQ(pixels_unlike(shot, {10, box.y + box.height + 4, 320, 12}, window_background(), 3), 0);
        const std::vector<int> drawn = ink_rows(shot, box);
        const std::vector<int> whole = ink_rows(shot, roomy.get_rect());
        const auto first_ink = [](const std::vector<int>& rows) {
            return static_cast<int>(std::find_if(rows.begin(), rows.end(), [](int n) { return n > 0; }) - rows.begin());
        };
        // The text starts at the label's top, as it does at the top of the
        // roomy label, and none of it is cut off there.
        EXPECT_LE(first_ink(drawn), 2);
        EXPECT_EQ(first_ink(whole), first_ink(drawn));
        const int drawn_ink = std::accumulate(drawn.begin(), drawn.end(), 0);
        const int whole_ink = std::accumulate(whole.begin(), whole.end(), 0);
        EXPECT_GT(whole_ink, 100);
        EXPECT_GE(drawn_ink * 100, whole_ink * 99);
        EXPECT_EQ(std::vector<int>(drawn.begin(), drawn.begin() + 4),
                  std::vector<int>(whole.begin(), whole.begin() + 4));
    }
}

// A 2 by 2 image: opaque red, half-transparent white, clear, opaque blue.
std::vector<std::uint8_t> small_png()
{
    return encode_png(2, 2, {255, 0, 0, 255, 255, 255, 255, 128, 0, 0, 0, 0, 0, 0, 255, 255});
}

TEST_F(CocoaDrawing, ImagesDecodeToPremultipliedPixelsAndEncodeBack)
{
    const std::vector<std::uint8_t> png = small_png();
    bitmap image;
    ASSERT_TRUE(image.load_image(png.data(), png.size(), 2.0f));
    EXPECT_EQ(image.get_size().x, 1);
    EXPECT_EQ(image.get_size().y, 1);
    EXPECT_FALSE(image.load_image(png.data(), png.size() / 2, 1.0f));
    ASSERT_TRUE(image.load_image(png.data(), png.size(), 1.0f));

    const bitmap_data data = image.lock();
    ASSERT_NE(data.pixels, nullptr);
    EXPECT_EQ(data.size.x, 2);
    EXPECT_EQ(data.bits_per_pixel, 32u);
    EXPECT_EQ(data.byte_size, static_cast<std::uint32_t>(data.pitch) * 2);
    // R, G, B, A, premultiplied.
    const std::uint8_t* row0 = data.pixels;
    const std::uint8_t* row1 = data.pixels + data.pitch;
    EXPECT_EQ(std::vector<int>(row0, row0 + 8), (std::vector<int>{255, 0, 0, 255, 128, 128, 128, 128}));
    EXPECT_EQ(std::vector<int>(row1, row1 + 8), (std::vector<int>{0, 0, 0, 0, 0, 0, 255, 255}));
    image.unlock(data);

    // Encoded again: straight colour, rows as they were.
    const std::vector<std::uint8_t> again = image.save_image_stream(image_format::png);
    bitmap reread;
    ASSERT_TRUE(reread.load_image(again.data(), again.size(), 1.0f));
    const bitmap_data back = reread.lock();
    EXPECT_EQ(std::vector<int>(back.pixels, back.pixels + 8), (std::vector<int>{255, 0, 0, 255, 128, 128, 128, 128}));
    reread.unlock(back);
    EXPECT_FALSE(image.save_image_stream(image_format::jpeg).empty());
    EXPECT_TRUE(image.save_image_stream(static_cast<image_format>(3)).empty());

    // A write that fails is reported; one that succeeds leaves a file.
    EXPECT_FALSE(image.save_image(file_path("/nonexistent-folder/image.png"), image_format::png));
    const std::string kept = cocoa_test::screenshot_path("bitmap_saved");
    EXPECT_TRUE(image.save_image(file_path(kept), image_format::png));
    bitmap from_file;
    EXPECT_TRUE(from_file.load_image(file_path(kept), 1.0f));

    // A file that cannot be opened is a failure with its reason, as the
    // Windows image's; the toolkit's image answers false and logs it.
    const file_path missing("/nonexistent-folder/image.png");
    try {
        from_file.get_native().load_image(missing, 1.0f);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const qv_exception& failure) {
        EXPECT_STREQ(failure.what(), "unable to open the image file");
    }
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(from_file.load_image(missing, 1.0f));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "image file not loaded: /nonexistent-folder/image.png: unable to open the image file\n");
    EXPECT_TRUE(from_file.is_loaded());

    // Redrawn at another size.
    image.set_size({8, 4}, true);
    EXPECT_EQ(image.get_size().x, 8);
    EXPECT_EQ(image.get_size().y, 4);
}

TEST_F(CocoaDrawing, ACreatedImageBecomesDrawableWhenUnlocked)
{
    native_bitmap image;
    image.create({4, 3}, image_alpha::straight);
    EXPECT_FALSE(image.is_loaded());
    const bitmap_data data = image.lock();
    EXPECT_GE(data.pitch, 16);
    EXPECT_EQ(data.byte_size, static_cast<std::uint32_t>(data.pitch) * 3);
    EXPECT_EQ(data.bits_per_pixel, 32u);
    EXPECT_EQ(data.size.x, 4);
    EXPECT_EQ(data.size.y, 3);
    image.unlock(data);
    EXPECT_TRUE(image.is_loaded());
}

TEST_F(CocoaDrawing, ABlankImageDrawsThePixelsWrittenThroughItsLock)
{
    // A blank image is not drawable until its pixels are given; then it
    // shows them.
    bitmap blank;
    blank.create({4, 4}, image_alpha::straight);
    EXPECT_FALSE(blank.is_loaded());
    native_drawer offscreen({8, 8});
    offscreen.clear({1, 1, 1, 1});
    const bitmap_data data = blank.lock();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = data.pixels + y * data.pitch + x * 4;
            p[0] = 0;  // opaque green, red first
            p[1] = 255;
            p[2] = 0;
            p[3] = 255;
        }
    }
    blank.unlock(data);
    ASSERT_TRUE(blank.is_loaded());
    offscreen.draw_image(_vec2<int>{2, 2}, blank.get_native());
    const std::vector<std::uint8_t> pixels = offscreen.get_buffer();
    ASSERT_EQ(pixels.size(), 8u * 8 * 4);
    const auto at = [&](int x, int y) {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * 8 + x) * 4];
        return std::vector<int>(p, p + 4);
    };
    EXPECT_EQ(at(1, 1), (std::vector<int>{255, 255, 255, 255}));  // white outside the image
    EXPECT_EQ(at(2, 2), (std::vector<int>{255, 0, 255, 0}));  // alpha first: green
    EXPECT_EQ(at(5, 5), (std::vector<int>{255, 0, 255, 0}));
    EXPECT_EQ(at(6, 6), (std::vector<int>{255, 255, 255, 255}));
}

TEST_F(CocoaDrawing, AnOffscreenDrawerStaysClearUntilClearedAndDrawsImages)
{
    const std::vector<std::uint8_t> png = small_png();
    native_bitmap image;
    ASSERT_TRUE(image.load_image(png.data(), png.size(), 1.0f));
    {
        native_drawer offscreen({8, 8});
        offscreen.set_brush_color({1, 0, 0, 1});
        offscreen.draw_rect({0, 0, 8, 8});
        // Source-atop on a clear image leaves it clear.
        std::vector<std::uint8_t> pixels = offscreen.get_buffer();
        ASSERT_EQ(pixels.size(), 8u * 8 * 4);
        EXPECT_EQ(pixels[0], 0);

        offscreen.clear({1, 1, 1, 1});
        offscreen.draw_rect({0, 0, 4, 4});
        offscreen.draw_image(_vec2<int>{6, 6}, image);
        pixels = offscreen.get_buffer();
        const auto at = [&](int x, int y) {
            const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * 8 + x) * 4];
            return std::vector<int>(p, p + 4);
        };
        EXPECT_EQ(at(1, 1), (std::vector<int>{255, 255, 0, 0}));   // the red rectangle, top left
        EXPECT_EQ(at(5, 1), (std::vector<int>{255, 255, 255, 255}));  // white beside it
        EXPECT_EQ(at(6, 6), (std::vector<int>{255, 255, 0, 0}));   // the image's red corner
        EXPECT_EQ(at(7, 7), (std::vector<int>{255, 0, 0, 255}));   // and its blue one
    }
}

}  // namespace
}  // namespace qvsdk::ui
