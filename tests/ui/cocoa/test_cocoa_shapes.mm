// Shapes, gradients, pens and images of the Cocoa drawer, drawn offscreen:
// for each case the pixels where the drawing must land and where it must
// not. The pictures are kept under the screenshot folder.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cocoa_test_support.h"
#include "qvsdk/ui/native_bitmap.h"
#include "qvsdk/ui/native_drawer.h"
#include "qvsdk/utils/macos/autorelease_pool.h"
#include "png_writer.h"

namespace qvsdk::ui {
namespace {

constexpr int canvas = 64;
const vec4 white{1, 1, 1, 1};
const vec4 red{1, 0, 0, 1};
const vec4 blue{0, 0, 1, 1};
const vec4 green{0, 0.5f, 0, 1};

// A colour expected at a pixel, each channel within the tolerance.
struct probe {
    int x, y;
    vec4 colour;
    int tolerance;
};

// Between the gradient's two colours, t of the way from red to blue.
vec4 red_to_blue(float t)
{
    return {1.0f - t, 0.0f, t, 1.0f};
}

// One colour, width by height, as PNG bytes; the lower half another colour
// when given (the frames of an image strip).
std::vector<std::uint8_t> png_of(int width, int height, const vec4& top, const vec4& bottom)
{
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        const vec4& c = y < height / 2 ? top : bottom;
        for (int x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(c.x * 255), static_cast<std::uint8_t>(c.y * 255),
                                     static_cast<std::uint8_t>(c.z * 255), 255});
    }
    return encode_png(width, height, rgba);
}

struct picture_case {
    const char* name;
    std::function<void(native_drawer&)> draw;
    std::vector<probe> probes;
};

class CocoaShapes : public ::testing::Test {
protected:
    void SetUp() override { QV_REQUIRE_DISPLAY(); }

    // Each case on a white canvas; every probe checked.
    void check(const std::vector<picture_case>& cases)
    {
        for (const picture_case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<std::uint8_t> pixels;
            {
                native_drawer offscreen({canvas, canvas});
                offscreen.clear(white);
                offscreen.set_brush_color({0.5f, 0.5f, 0.5f, 1.0f});
                c.draw(offscreen);
                pixels = offscreen.get_buffer();
            }
            ASSERT_EQ(pixels.size(), static_cast<std::size_t>(canvas) * canvas * 4);
            const cocoa_test::picture p =
                cocoa_test::offscreen_picture(pixels, canvas, canvas, std::string("cocoa_shape_") + c.name);
            for (const probe& at : c.probes) {
                const std::uint8_t* px = p.at(at.x, at.y);
                EXPECT_EQ(cocoa_test::pixels_unlike(p, {at.x, at.y, 1, 1}, at.colour, at.tolerance), 0)
                    << "at (" << at.x << ", " << at.y << "): " << int{px[0]} << " " << int{px[1]} << " "
                    << int{px[2]} << ", expected " << at.colour.x << " " << at.colour.y << " " << at.colour.z;
            }
        }
    }

    autorelease_pool pool;
};

TEST_F(CocoaShapes, PolygonsAndBeziersLandWhereTheirPathsRun)
{
    const std::vector<_vec2<int>> triangle{{10, 10}, {50, 10}, {10, 50}};
    const auto straight = [](_vec2<int> a, _vec2<int> b) { return bezier_segment{a, a, b, b}; };
    check({
        // Filled with the pen colour, not the brush's grey.
        {"geometry_filled_with_the_pen",
         [&](native_drawer& d) {
             d.set_pen_color(red, 1.0f);
             d.draw_geometry(triangle);
         },
         {{15, 15, red, 8}, {12, 40, red, 8}, {45, 45, white, 0}, {55, 15, white, 0}, {5, 5, white, 0}}},
        // An open outline has no closing edge; a closed one has.
        {"geometry_border_open",
         [&](native_drawer& d) {
             d.set_pen_color(blue, 2.0f);
             d.draw_geometry_border(triangle, false);
         },
         {{30, 10, blue, 60}, {30, 30, blue, 60}, {10, 30, white, 0}, {20, 20, white, 0}}},
        {"geometry_border_closed",
         [&](native_drawer& d) {
             d.set_pen_color(blue, 2.0f);
             d.draw_geometry_border(triangle, true);
         },
         {{30, 10, blue, 60}, {30, 30, blue, 60}, {10, 30, blue, 60}, {20, 20, white, 0}}},
        // A segment that does not start where the last one ended ends the path.
        {"bezier_connected",
         [&](native_drawer& d) {
             d.set_pen_color(red, 2.0f);
             d.draw_bezier({straight({10, 10}, {50, 10}), straight({50, 10}, {50, 50})});
         },
         {{30, 10, red, 8}, {30, 9, red, 8}, {50, 30, red, 8}, {30, 30, white, 0}}},
        {"bezier_break",
         [&](native_drawer& d) {
             d.set_pen_color(red, 2.0f);
             d.draw_bezier({straight({10, 10}, {50, 10}), straight({50, 30}, {10, 30}),
                            straight({10, 30}, {10, 50})});
         },
         {{30, 10, red, 8}, {30, 30, white, 0}, {30, 29, white, 0}, {10, 40, white, 0}, {9, 40, white, 0}}},
        // A curve through its control points bows away from the chord.
        {"bezier_curve",
         [&](native_drawer& d) {
             d.set_pen_color(red, 2.0f);
             d.draw_bezier({{{10, 50}, {10, 10}, {50, 10}, {50, 50}}});
         },
         {{30, 19, red, 24}, {30, 20, red, 24}, {30, 23, white, 0}, {30, 50, white, 0}, {30, 40, white, 0}}},
        // The gradient of a bezier path leaves its first colour as the pen.
        {"bezier_gradient",
         [&](native_drawer& d) {
             d.set_pen_color(blue, 2.0f);
             d.draw_bezier_gradient({straight({10, 10}, {50, 10})}, red, blue);
             d.draw_line({10, 40}, {50, 40});
         },
         {{30, 10, red, 8}, {30, 40, red, 8}, {30, 25, white, 0}}},
    });
}

TEST_F(CocoaShapes, GradientsRunInTheDirectionAskedForAcrossTheRectangle)
{
    // Horizontal is 1 (first colour at the left), vertical 2 (first colour
    // at the top). A polygon's gradient runs across the rectangle given, cut
    // to the polygon: the polygon (16, 16) to (48, 48) in (0, 0, 64, 64)
    // shows the colours of the rectangle at its own pixels.
    const std::vector<_vec2<int>> square{{16, 16}, {48, 16}, {48, 48}, {16, 48}};
    const auto across = [](float x) { return (x + 0.5f) / canvas; };
    const ivec4 whole{0, 0, canvas, canvas};
    const std::vector<bezier_segment> square_segments{
        {{16, 16}, {16, 16}, {48, 16}, {48, 16}},
        {{48, 16}, {48, 16}, {48, 48}, {48, 48}},
        {{48, 48}, {48, 48}, {16, 48}, {16, 48}},
    };
    check({
        {"rect_gradient_horizontal",
         [](native_drawer& d) { d.draw_rect_gradient({0, 0, canvas, 20}, red, blue, orientation::horizontal); },
         {{1, 10, red_to_blue(across(1)), 12},
          {32, 2, red_to_blue(across(32)), 12},
          {32, 18, red_to_blue(across(32)), 12},
          {62, 10, red_to_blue(across(62)), 12},
          {32, 24, white, 0}}},
        {"rect_gradient_vertical",
         [](native_drawer& d) { d.draw_rect_gradient({0, 0, 20, canvas}, red, blue, orientation::vertical); },
         {{10, 1, red_to_blue(across(1)), 12},
          {2, 32, red_to_blue(across(32)), 12},
          {18, 32, red_to_blue(across(32)), 12},
          {10, 62, red_to_blue(across(62)), 12},
          {24, 32, white, 0}}},
        {"geometry_gradient_horizontal",
         [&](native_drawer& d) { d.draw_geometry_gradient(whole, square, red, blue, orientation::horizontal); },
         {{17, 32, red_to_blue(across(17)), 12},
          {46, 32, red_to_blue(across(46)), 12},
          {32, 18, red_to_blue(across(32)), 12},
          {32, 46, red_to_blue(across(32)), 12},
          {8, 32, white, 0},
          {32, 56, white, 0}}},
        {"geometry_gradient_vertical",
         [&](native_drawer& d) { d.draw_geometry_gradient(whole, square, red, blue, orientation::vertical); },
         {{32, 17, red_to_blue(across(17)), 12},
          {32, 46, red_to_blue(across(46)), 12},
          {18, 32, red_to_blue(across(32)), 12},
          {46, 32, red_to_blue(across(32)), 12},
          {32, 8, white, 0},
          {56, 32, white, 0}}},
        {"bezier_geometry_gradient_vertical",
         [&](native_drawer& d) {
             d.draw_geometry_gradient(whole, square_segments, red, blue, orientation::vertical);
         },
         {{32, 17, red_to_blue(across(17)), 12}, {32, 46, red_to_blue(across(46)), 12}, {32, 8, white, 0}}},
        // Half transparent colours blend over what is there.
        {"rect_gradient_translucent",
         [](native_drawer& d) {
             d.draw_rect_gradient({0, 0, canvas, 20}, {1, 0, 0, 0.3f}, {1, 0, 0, 0.3f}, orientation::horizontal);
         },
         {{32, 10, {1.0f, 0.7f, 0.7f, 1.0f}, 4}, {32, 30, white, 0}}},
    });
}

TEST_F(CocoaShapes, DottedPensLeaveGapsAndOtherStylesDrawSolid)
{
    // A pen 2 wide along y = 20, from x = 10 to 50: how much of the row
    // below the line is covered. Dotted is one on, one off (about half,
    // antialiased dots that GNUstep does not align to pixels); dashed draws
    // solid on this layer.
    const struct {
        pen_style style;
        float least, most;
    } cases[] = {
        {pen_style::solid, 0.95f, 1.0f},
        {pen_style::dotted, 0.35f, 0.65f},
        {pen_style::dashed, 0.95f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        std::vector<std::uint8_t> pixels;
        {
            native_drawer offscreen({canvas, canvas});
            offscreen.clear(white);
            offscreen.set_pen_color(green, 2.0f);
            offscreen.set_pen_style(c.style, draw_aliasing::aliased);
            offscreen.draw_line({10, 20}, {50, 20});
            pixels = offscreen.get_buffer();
        }
        const cocoa_test::picture p = cocoa_test::offscreen_picture(
            pixels, canvas, canvas, "cocoa_shape_pen_" + std::to_string(static_cast<int>(c.style)));
        float covered = 0;
        int gaps = 0;
        for (int x = 12; x < 48; ++x) {
            const float cover = (255.0f - p.at(x, 19)[0]) / 255.0f;
            covered += cover;
            gaps += cover < 0.5f;
        }
        EXPECT_GE(covered / 36, c.least);
        EXPECT_LE(covered / 36, c.most);
        if (c.style == pen_style::dotted)
            EXPECT_GE(gaps, 8);
        else
            EXPECT_EQ(gaps, 0);
        // Nothing beyond the line's ends or away from it.
        EXPECT_EQ(cocoa_test::pixels_unlike(p, {0, 0, canvas, 17}, white, 0), 0);
        EXPECT_EQ(cocoa_test::pixels_unlike(p, {0, 22, canvas, 42}, white, 0), 0);
        EXPECT_EQ(cocoa_test::pixels_unlike(p, {52, 0, 12, canvas}, white, 0), 0);
    }
}

TEST_F(CocoaShapes, ImagesAreFittedStretchedAndCutFromTheirOwnRows)
{
    // 100 by 50 fitted into (0, 0, 40, 40): 40 by 20 at (0, 10).
    native_bitmap wide;
    const std::vector<std::uint8_t> wide_png = png_of(100, 50, blue, blue);
    ASSERT_TRUE(wide.load_image(wide_png.data(), wide_png.size(), 1.0f));
    // A strip of two frames of 4 by 4: red above blue; and the same at
    // double density (8 by 16 pixels of scale 2).
    native_bitmap strip;
    const std::vector<std::uint8_t> strip_png = png_of(4, 8, red, blue);
    ASSERT_TRUE(strip.load_image(strip_png.data(), strip_png.size(), 1.0f));
    native_bitmap dense;
    const std::vector<std::uint8_t> dense_png = png_of(8, 16, red, blue);
    ASSERT_TRUE(dense.load_image(dense_png.data(), dense_png.size(), 2.0f));

    check({
        {"image_fitted",
         [&](native_drawer& d) { d.draw_image(ivec4{0, 0, 40, 40}, wide, false); },
         {{20, 9, white, 0}, {20, 10, blue, 8}, {1, 20, blue, 8}, {38, 29, blue, 8}, {20, 30, white, 0},
          {41, 20, white, 0}}},
        {"image_fitted_tall_room",
         [&](native_drawer& d) { d.draw_image(ivec4{10, 0, 20, 60}, wide, false); },
         {{20, 24, white, 0}, {20, 25, blue, 8}, {20, 34, blue, 8}, {20, 35, white, 0}, {9, 30, white, 0}}},
        {"image_stretched",
         [&](native_drawer& d) { d.draw_image(ivec4{0, 0, 40, 40}, wide, true); },
         {{20, 1, blue, 8}, {20, 38, blue, 8}, {20, 41, white, 0}}},
        // The source rectangle counts rows from the top of the picture.
        {"strip_first_frame",
         [&](native_drawer& d) { d.draw_image(_vec2<int>{8, 8}, strip, ivec4{0, 0, 4, 4}); },
         {{9, 9, red, 8}, {11, 11, red, 8}, {9, 13, white, 0}, {13, 9, white, 0}}},
        {"strip_second_frame",
         [&](native_drawer& d) { d.draw_image(_vec2<int>{8, 8}, strip, ivec4{0, 4, 4, 4}); },
         {{9, 9, blue, 8}, {11, 11, blue, 8}, {9, 13, white, 0}}},
        {"strip_frames_stretched",
         [&](native_drawer& d) {
             d.draw_image(ivec4{0, 0, 16, 16}, strip, ivec4{0, 0, 4, 4}, true);
             d.draw_image(ivec4{20, 0, 16, 16}, strip, ivec4{0, 4, 4, 4}, true);
         },
         {{2, 2, red, 8}, {13, 13, red, 8}, {22, 2, blue, 8}, {33, 13, blue, 8}, {8, 18, white, 0}}},
        {"strip_double_density",
         [&](native_drawer& d) {
             d.draw_image(_vec2<int>{0, 0}, dense, ivec4{0, 0, 4, 4});
             d.draw_image(_vec2<int>{10, 0}, dense, ivec4{0, 4, 4, 4});
             d.draw_image(_vec2<int>{20, 0}, dense);
         },
         {{1, 1, red, 8}, {3, 3, red, 8}, {1, 5, white, 0}, {11, 1, blue, 8}, {13, 3, blue, 8},
          {21, 1, red, 8}, {21, 6, blue, 8}, {21, 9, white, 0}, {25, 1, white, 0}}},
    });
}

}  // namespace
}  // namespace qvsdk::ui
