#pragma once

// Window tests of the Cocoa layer run for real on the test's own X display
// (scripts/test-env.sh): the application object is made once, the run loop
// is pumped while input from xdotool and screenshots from ImageMagick arrive
// from other processes. Without a display every such test skips.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qvsdk/utils/vector_math.h"
#include "tests/support/ink_colour.h"
#include "tests/support/ink_lines.h"

namespace qvsdk::ui::cocoa_test {

// Makes the application object on first use; false without a display.
bool start_application();

#define QV_REQUIRE_DISPLAY()                                                    \
    do {                                                                         \
        if (!::qvsdk::ui::cocoa_test::start_application())                       \
            GTEST_SKIP() << "no display: window tests run under Xvfb only";     \
    } while (false)

// Runs the default-mode run loop and the application's events for a while.
void pump(int milliseconds);
// Pumps until the condition holds; false when the time ran out first.
bool pump_until(const std::function<bool()>& done, int timeout_milliseconds);

// A shell command started now and run beside the test's run loop; waited
// for (and its exit code kept) by wait() or the destructor, and killed with
// whatever it started when it has not ended within its limit (its code is
// then -1).
class background_command {
public:
    explicit background_command(const std::string& command, int limit_seconds = 60);
    ~background_command();
    background_command(const background_command&) = delete;
    background_command& operator=(const background_command&) = delete;
    int wait();

private:
    int pid = -1;
    int status = -1;
    int limit;
    std::string status_file;
};

// Runs the shell check again and again, the run loop going meanwhile, until
// it exits with 0; false when the time ran out first.
bool check_until(const std::string& check, int timeout_milliseconds);

// Waits until the X server has the window of that title viewable with its
// outer frame at (x, y, width, height) in screen pixels, as input sent to it
// and pictures of it find it; a failure naming the window and the frame
// when that does not happen in time.
::testing::AssertionResult shows_on_screen(const std::string& title, const ivec4& frame);

// What GNUstep says on the standard error about autoreleasing without a
// pool while the call runs; empty when it says nothing of the kind.
std::string pool_complaints_of(const std::function<void()>& call);

// 8-bit RGBA, rows top to bottom.
struct picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// The screen's pixels in a rectangle of screen coordinates once they have
// settled (two grabs in a row agree, the run loop drawing meanwhile), kept as
// a PNG file of that name under the build tree's screenshot folder; a
// failure naming the picture when they do not settle in time.
picture screenshot(const ivec4& area, const std::string& name);
// A shell command line (for a background_command) that waits until the
// screen's pixels in the area have stayed the same for a moment and, unless
// `unlike` is empty, differ from that picture file; it keeps them as the PNG
// file `path`, or fails saying what it waited for when that does not happen
// within the limit.
std::string settled_screen_command(const ivec4& area, const std::string& unlike, const std::string& path,
                                   int limit_seconds);
// A PNG file's pixels; empty when it cannot be read.
picture picture_file(const std::string& path);
std::string screenshot_path(const std::string& name);

// An offscreen drawer's buffer (alpha first, premultiplied, rows top to
// bottom) as a picture over white, kept as a PNG of that name under the
// screenshot folder.
picture offscreen_picture(const std::vector<std::uint8_t>& argb, int width, int height, const std::string& name);

// Pixels in the rectangle (x, y, width, height) of the picture that differ
// from the colour by more than the tolerance in any channel.
int pixels_unlike(const picture& p, const ivec4& area, const vec4& colour, int tolerance);

// The colour of one pixel.
vec4 colour_at(const picture& p, int x, int y);

// A line of text as the picture shows it, in the picture's pixels.
using ink_line = ::ink_lines::Line;

// The lines of ink in an area, top to bottom; a row without ink ends one.
std::vector<ink_line> ink_lines(const picture& p, const ivec4& area, const vec4& background, int tolerance = 60);

// What is wrong with the colour of the text in an area over its background,
// or nothing: its ink judged as tests/support/ink_colour.h judges it.
std::string ink_mismatch(const picture& p, const ivec4& area, const vec4& background, const std::string& what,
                         const vec4& ink);
// What is wrong with the colour most of an area shows (a button's fill), or
// nothing.
std::string fill_mismatch(const picture& p, const ivec4& area, const std::string& what, const vec4& fill);

// What is wrong with the underline the pointer adds to the line of text in
// an area, from the pictures before and after, or nothing.
std::string underline_mismatch(const picture& before, const picture& after, const ivec4& area,
                               const vec4& background, const vec4& ink);

// How text is set for a check of its content.
struct text_style {
    const char* family = "Tahoma";
    float size = 11.0f;
    int weight = 0;  // a qvsdk::ui::font_weight
    int align = 0;   // a qvsdk::ui::text_align: 0 left, 1 centre, 2 right
};

// The width and the line height the Cocoa drawer measures for one line of
// the text in that style (the width without the point the drawer adds).
_vec2<int> measured_line(const std::string& text, const text_style& style);

// Whether a one-line caption shows whole in the rectangle with its line box
// centred in it within a pixel (GNUstep's Tahoma lines keep no room above
// the capitals, so a capital's ink starts at the line box's top).
::testing::AssertionResult shows_centred_caption(const picture& p, const ivec4& rect, const vec4& background,
                                                 const std::string& caption, const text_style& style);

// Whether the area shows these lines of text and nothing else: one line of
// ink per line that is not empty, each as wide as the line measures (within
// a few pixels: the ink of the first and last glyph is narrower than their
// advances), aligned in the area as asked (its ink starting within a pixel
// right of where the drawer starts the line), one line height apart. A
// caption left blank, cut short or moved fails it.
::testing::AssertionResult shows_text(const picture& p, const ivec4& area, const vec4& background,
                                      const std::vector<std::string>& lines, const text_style& style);

}  // namespace qvsdk::ui::cocoa_test
