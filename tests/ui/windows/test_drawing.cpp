// Drawing through Direct2D, DirectWrite and WIC under Wine: every widget kind
// on screen, text measured with Tahoma, images in several windows, and a lost
// render target made again.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "png_writer.h"
#include "qvsdk/ui/bitmap.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/widgets/check_box.h"
#include "qvsdk/ui/widgets/generic_button.h"
#include "qvsdk/ui/widgets/generic_panel.h"
#include "qvsdk/ui/widgets/text_label.h"
#include "qvsdk/ui/widgets/time_line.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/ui/windows/windows_platform.h"
#include "qvsdk/utils/qv_exception.h"
#include "win32_test_support.h"

namespace {

using namespace qvsdk::ui;
using win32_test::Near;
using win32_test::PumpUntil;
using win32_test::Rgb;

HWND HandleOf(window& w)
{
    return w.get_native_window().get_platform().handle();
}

// A PNG of one colour with straight alpha.
std::vector<std::uint8_t> SolidPng(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                   std::uint8_t a)
{
    // The buffer grows to width * height * 4 bytes in the order r, g, b, a. Each pixel is the
    // same, so row order does not matter.
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {r, g, b, a});
    return encode_png(width, height, rgba);
}

// Shared base of the tests here. Handlers are registered through On under the one owner object, so
// the destructor can take them all off in a single call, whichever widget they were put on.
class Win32DrawingTest : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running at all, so no window is created
    // without a display.
    void SetUp() override
    {
        if (!win32_test::HasDisplay())
            GTEST_SKIP() << "no X display for Wine windows";
    }
    // This runs after the test body, when the windows local to it are already destroyed. The
    // handlers are therefore removed by their owner and not by the widget they listened to. They
    // hold references to locals of the body, so they must not stay registered for the next test.
    ~Win32DrawingTest() override { event_manager::instance().remove_events(&handlers); }

    // Owns the test's handlers.
    event_object handlers;

    void On(event_object& object, event_type type, event_manager::handler call)
    {
        // The first object is the one whose events are listened to, the second is the owner that
        // the destructor names when it removes them.
        event_manager::instance().add_event(&object, &handlers, type, std::move(call));
    }
};

TEST_F(Win32DrawingTest, EveryWidgetKindDrawsInAWindow)
{
    // The same three values are given to the panel as its background below. The two must be
    // changed together, as each count in this test is of pixels that differ from this colour.
    const std::uint32_t back = Rgb(0.137f, 0.137f, 0.137f);
    window w;
    w.create("Widgets", {100, 100, 480, 260}, 0);
    generic_panel panel;
    panel.create(w.get_root_widget(), {0, 0, 480, 260});
    panel.set_background({0.137f, 0.137f, 0.137f, 1.0f});
    text_label label;
    label.create(panel, {20, 20, 200, 20});
    label.set_text("QV Pelorin widgets", false, false);
    generic_button button(false);
    button.create(panel, {20, 60, 100, 26});
    button.set_text("Button");
    check_box box;
    box.create(panel, {20, 110, 160, 20});
    box.set_text("Check box");
    time_line line;
    line.create(panel, {20, 160, 440, 60});
    line.set_fps(25.0f);
    line.set_max_time(4.0f);
    w.show(true);

    // The wait is over only when the background and some label text are both there, so a frame
    // painted halfway is not taken for the result. Point (470, 10) lies right of and above all the
    // widgets.
    const win32_test::Image shot = win32_test::CaptureWhen(HandleOf(w), [&](const win32_test::Image& i) {
        return Near(i.At(470, 10), back) && win32_test::PixelsUnlike(i, 20, 20, 220, 40, back) > 20;
    });
    win32_test::Keep(shot, "widget_gallery");
    // Fatal, because the checks that follow address pixels by fixed coordinates and mean nothing
    // in an image of another size.
    ASSERT_EQ(shot.width, 480);
    ASSERT_EQ(shot.height, 260);
    // The background where nothing else draws, text where the label is,
    // something where each of the other widgets is.
    EXPECT_TRUE(Near(shot.At(470, 10), back)) << std::hex << shot.At(470, 10);
    // A point in the gap between the button, which ends at row 86, and the check box, which starts
    // at row 110.
    EXPECT_TRUE(Near(shot.At(300, 100), back));
    EXPECT_GT(win32_test::PixelsUnlike(shot, 20, 20, 220, 40, back), 20);
    // The strip to the right of the label, on the same rows. The label ends at column 220, so a
    // single differing pixel here means that it drew outside its bounds.
    EXPECT_EQ(win32_test::PixelsUnlike(shot, 230, 20, 470, 40, back), 0);
    EXPECT_GT(win32_test::PixelsUnlike(shot, 20, 60, 120, 86, back), 100);
    EXPECT_GT(win32_test::PixelsUnlike(shot, 20, 110, 180, 130, back), 20);
    EXPECT_GT(win32_test::PixelsUnlike(shot, 20, 160, 460, 220, back), 100);
    // The label's and the button's words whole where they belong: the
    // label's at its left on the theme's magenta marker of a label without a
    // background of its own, the button's bold caption centred on its face.
    const auto width_of = [&](const std::string& text, font_weight weight) {
        // Measures with the window's own drawer, so the expected width follows the fonts installed
        // and is not a fixed number. The font set here stays set on the drawer afterwards. The one
        // taken off is the extra pixel that the measured size includes.
        drawer& d = *w.get_drawer();
        d.set_text_font("Tahoma", 11.0f, weight, font_style::normal, false, draw_aliasing::antialiased);
        return d.calc_text_size(text, {0, 0}).x - 1;
    };
    // The result is a description of what is wrong, so the empty string is the passing value and a
    // failure prints its reason.
    EXPECT_EQ(win32_test::TextMismatch(shot, {20, 20, 220, 40}, Rgb(1.0f, 0.0f, 1.0f),
                                       {"QV Pelorin widgets", width_of("QV Pelorin widgets", font_weight::normal)},
                                       {0, 1}),
              "");
    // The face colour is read from the shot itself, two pixels in from the button's top left
    // corner at (20, 60), so the check does not depend on a theme colour written here.
    EXPECT_EQ(win32_test::TextMismatch(shot, {20, 60, 120, 86}, shot.At(22, 62),
                                       {"Button", width_of("Button", font_weight::bold)},
                                       {1, 1, 700, 2}),
              "");
}

// DirectWrite sees the Tahoma registered in the prefix; its measures hold
// from call to call and window to window.
TEST_F(Win32DrawingTest, TextMeasuredWithTahomaIsStable)
{
    // Two windows give two drawers, which is what lets the measures be compared from one to the
    // other.
    window first;
    first.create("Text", {100, 100, 200, 100}, 0);
    window second;
    second.create("Text", {100, 100, 200, 100}, 0);

    native_drawer::platform& d = first.get_drawer()->get_native().get_platform();
    com_ptr<IDWriteFontCollection> fonts;
    ASSERT_TRUE(SUCCEEDED(d.write_factory->GetSystemFontCollection(fonts.put(), FALSE)));
    UINT32 index = 0;
    BOOL exists = FALSE;
    fonts->FindFamilyName(L"Tahoma", &index, &exists);
    // Must hold before the family is fetched, since the index is meaningful only when the name was
    // found.
    ASSERT_TRUE(exists);
    // Its regular face, not only the bold one that Wine lists of its own.
    com_ptr<IDWriteFontFamily> family;
    ASSERT_TRUE(SUCCEEDED(fonts->GetFontFamily(index, family.put())));
    com_ptr<IDWriteFont> regular;
    ASSERT_TRUE(SUCCEEDED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                                       DWRITE_FONT_STYLE_NORMAL, regular.put())));
    // GetFirstMatchingFont answers with the closest face there is, so its success alone does not
    // show that a regular one exists. Were only a bold face present, the call would succeed and
    // this line would fail.
    EXPECT_EQ(regular->GetWeight(), DWRITE_FONT_WEIGHT_NORMAL);

    const std::string text = "QV Pelorin v1.0.0 (63)";
    std::vector<qvsdk::_vec2<int>> sizes;
    // The first window comes twice on purpose: sizes[0] against sizes[1] compares two windows, and
    // sizes[0] against sizes[2] compares two calls on one window with another window's measuring
    // in between.
    for (window* w : {&first, &second, &first}) {
        w->get_drawer()->set_text_font("Tahoma", 12.0f, font_weight::normal, font_style::normal, false,
                                       draw_aliasing::antialiased);
        sizes.push_back(w->get_drawer()->calc_text_size(text, {0, 0}));
    }
    EXPECT_EQ(sizes[0].x, sizes[1].x);
    EXPECT_EQ(sizes[0].y, sizes[1].y);
    EXPECT_EQ(sizes[0].x, sizes[2].x);
    // 22 characters of Tahoma 12 at 96 dots per inch, one line.
    EXPECT_EQ(sizes[0].x, QV_TAHOMA_12_WIDTH) << sizes[0].x;
    EXPECT_EQ(sizes[0].y, QV_TAHOMA_12_HEIGHT) << sizes[0].y;

    // A second line doubles the height, less the extra pixel.
    EXPECT_EQ(first.get_drawer()->calc_text_size(text + "\n" + text, {0, 0}).y, 2 * (sizes[0].y - 1) + 1);
}

// What a drawing must leave in an area of the window: between `least` and
// `most` pixels near `colour` (or, with `like` false, unlike it).
struct look {
    const char* what;
    // Right and bottom are exclusive: the row from 20 to 200 and 40 to 41 is 180 pixels wide and
    // one high.
    int left, top, right, bottom;
    std::uint32_t colour;
    bool like;
    // Both bounds are inclusive. Equal values ask for an exact count, and 0 with 0 asks for none
    // at all.
    int least, most;
};

int Count(const win32_test::Image& i, const look& l)
{
    // Only unlike pixels are counted directly; like ones are the rest of the area. For the 40 by
    // 20 area of the fitted image, 0 unlike pixels give 800 like ones.
    const int unlike = win32_test::PixelsUnlike(i, l.left, l.top, l.right, l.bottom, l.colour, 40);
    return l.like ? (l.right - l.left) * (l.bottom - l.top) - unlike : unlike;
}

bool Holds(const win32_test::Image& i, const look& l)
{
    const int n = Count(i, l);
    return n >= l.least && n <= l.most;
}

// One pixel of a colour, or not.
look Pixel(const char* what, int x, int y, std::uint32_t colour, bool there = true)
{
    // With `there` false the count must be 0, which says only that the pixel is not near this
    // colour. It does not say which colour it has instead.
    return {what, x, y, x + 1, y + 1, colour, true, there ? 1 : 0, there ? 1 : 0};
}

// The drawing operations in a real window on white, each checked where it
// must and must not land. Under Wine dashed and dotted strokes are drawn
// solid (its Direct2D ignores the stroke style's dashes), so dotted pens
// can only be shown to draw along their line.
TEST_F(Win32DrawingTest, DrawingOperationsLandWhereTheyMustAndNowhereElse)
{
    const std::uint32_t white = Rgb(1, 1, 1), red = Rgb(1, 0, 0), blue = Rgb(0, 0, 1), green = Rgb(0, 0.6f, 0),
                        black = Rgb(0, 0, 0);
    // Twice as wide as high, which the image cases rely on. Fitted into the 40 by 40 square at
    // (20, 20) it becomes 40 by 20, moved down by (40 - 20) / 2 = 10, so it fills rows 30 to 49
    // and 800 pixels. Stretched, it fills all 1600.
    const std::vector<std::uint8_t> png = SolidPng(100, 50, 0, 0, 255, 255);
    bitmap wide;
    ASSERT_TRUE(wide.load_image(png.data(), png.size(), 1.0f));

    // One row of the table. The looks serve twice: together they are the condition waited for, and
    // then each is checked singly for its own message.
    struct drawing {
        const char* name;
        std::function<void(drawer&)> draw;
        std::vector<look> looks;
    };
    // Sets the text colour as well as the font, so a text case does not depend on what an earlier
    // case left on the drawer.
    const auto tahoma = [](drawer& d, float size) {
        d.set_text_font("Tahoma", size, font_weight::normal, font_style::normal, false, draw_aliasing::antialiased);
        d.set_text_color({0, 0, 0, 1});
    };
    // The image and text cases capture `wide` and `tahoma` by reference, so both must be declared
    // before this table and outlive it.
    const std::vector<drawing> drawings = {
        {"a one-pixel line on its row of pixels",
         [](drawer& d) {
             // A stroke spread over two rows would colour row 39 or 41 too, so both neighbours
             // must stay white. Columns 20 to 199 give the exact count of 180.
             d.set_pen_color({1, 0, 0, 1}, 1.0f);
             d.draw_line({20, 40}, {200, 40});
         },
         {Pixel("on the row", 100, 40, red), Pixel("above", 100, 39, white), Pixel("below", 100, 41, white),
          {"along the row", 20, 40, 200, 41, red, true, 180, 180}}},
        {"a filled polygon",
         [](drawer& d) {
             d.set_brush_color({0, 0, 1, 1});
             // The long edge runs from (220, 20) to (20, 140), and a point is inside while (x -
             // 20) / 200 + (y - 20) / 120 is below 1. (110, 80) gives 0.45 + 0.5 = 0.95 and is
             // filled; (130, 100) gives about 1.22 and stays white.
             d.draw_geometry({{20, 20}, {220, 20}, {20, 140}});
         },
         {Pixel("inside", 30, 30, blue), Pixel("near the long edge", 110, 80, blue),
          Pixel("beyond the long edge", 130, 100, white), Pixel("left of it", 15, 60, white)}},
        {"a horizontal gradient",
         [](drawer& d) { d.draw_rect_gradient({20, 20, 200, 100}, {1, 0, 0, 1}, {0, 0, 1, 1}, orientation::horizontal); },
         {Pixel("first colour at the left", 20, 70, red), Pixel("second at the right", 219, 70, blue),
          Pixel("first colour all down the left", 20, 21, red), Pixel("not the first in the middle", 120, 70, red, false),
          Pixel("not the second in the middle", 120, 70, blue, false), Pixel("outside", 120, 10, white)}},
        {"a vertical gradient",
         [](drawer& d) { d.draw_rect_gradient({20, 20, 200, 100}, {1, 0, 0, 1}, {0, 0, 1, 1}, orientation::vertical); },
         {Pixel("first colour at the top", 120, 20, red), Pixel("second at the bottom", 120, 119, blue),
          Pixel("first colour all along the top", 218, 20, red), Pixel("outside", 10, 70, white)}},
        {"a polygon filled with a vertical gradient over its rectangle",
         [](drawer& d) {
             // The gradient runs over the rectangle's rows 20 to 139, while only the triangle is
             // filled. Near its lower tip, at row 137, the triangle is only about five pixels
             // wide, so the second colour is looked for at column 20.
             d.draw_geometry_gradient(qvsdk::ivec4{20, 20, 200, 120}, std::vector<qvsdk::_vec2<int>>{{20, 20}, {220, 20}, {20, 140}},
                                      {0, 0.6f, 0, 1}, {0, 0, 1, 1}, orientation::vertical);
         },
         {Pixel("first colour at the top", 22, 20, green), Pixel("second at the bottom", 20, 137, blue),
          Pixel("beyond the polygon", 200, 130, white), Pixel("beyond it at the top", 221, 21, white)}},
        {"a dotted line",
         [](drawer& d) {
             d.set_pen_color({0, 0, 0, 1}, 1.0f);
             d.set_pen_style(pen_style::dotted, draw_aliasing::aliased);
             // The range for this row begins at 90, half of its 180 pixels, so a stroke with gaps
             // and an unbroken one both pass.
             d.draw_line({20, 60}, {200, 60});
             // The pen style stays on the drawer from case to case, and the curves that come next
             // set only colour and width, so the solid style is put back here.
             d.set_pen_style(pen_style::solid, draw_aliasing::antialiased);
         },
         {{"on its row", 20, 60, 200, 61, black, true, 90, 180}, {"off it", 20, 50, 200, 59, white, false, 0, 0}}},
        {"curves that stop where a segment does not start at the last end",
         [](drawer& d) {
             d.set_pen_color({1, 0, 0, 1}, 3.0f);
             // Each segment is start, two control points and end; with the controls on the ends it
             // is a straight line. The second starts at (120, 100), not at (100, 40) where the
             // first ended. A curve wrongly carried on from (100, 40) would pass its midpoint at
             // (157.5, 92.5), which is why pixel (157, 92) is checked.
             d.draw_bezier({{{20, 40}, {20, 40}, {100, 40}, {100, 40}}, {{120, 100}, {120, 100}, {200, 100}, {200, 100}}});
         },
         {Pixel("the first segment", 60, 40, red), Pixel("no curve on from its end", 157, 92, red, false),
          Pixel("no second segment", 160, 100, red, false)}},
        {"an image fitted into a square, centred",
         [&wide](drawer& d) { d.draw_image(qvsdk::ivec4{20, 20, 40, 40}, wide, false); },
         {{"the fitted area", 20, 30, 60, 50, blue, true, 800, 800}, {"above it", 20, 20, 60, 29, white, true, 360, 360},
          {"below it", 20, 51, 60, 60, white, true, 360, 360}}},
        {"an image stretched over a square",
         [&wide](drawer& d) { d.draw_image(qvsdk::ivec4{20, 20, 40, 40}, wide, true); },
         {{"the square", 20, 20, 60, 60, blue, true, 1600, 1600}, Pixel("beside it", 61, 40, white)}},
        {"text clipped to its clip rectangle",
         [&tahoma](drawer& d) {
             tahoma(d, 20.0f);
             d.set_text_format(text_align::left, text_valign::top);
             // The box is 200 wide but the clip ends at 20 + 60 = 80. The twelve letters are there
             // to run past that edge, so from column 81 on everything must be white.
             d.draw_clipped_text({20, 20, 200, 40}, {20, 20, 60, 40}, "MMMMMMMMMMMM");
         },
         {{"inside the clip", 20, 20, 80, 60, white, false, 50, 2400}, {"past the clip", 81, 0, 240, 160, white, false, 0, 0}}},
        {"text at the bottom of its box",
         [&tahoma](drawer& d) {
             tahoma(d, 12.0f);
             // The box ends at row 20 + 100 = 120. Text must show in rows 102 to 119, and rows 0
             // to 99 must be white, which text set at the top or middle would break.
             d.set_text_format(text_align::left, text_valign::bottom);
             d.draw_text({20, 20, 200, 100}, "Bottom", {});
         },
         {{"the last rows of the box", 20, 102, 220, 120, white, false, 20, 3600},
          {"above them", 0, 0, 240, 100, white, false, 0, 0}}},
    };

    window w;
    w.create("Drawing", {100, 100, 240, 160}, 0);
    // Chooses what the draw handler paints. The handler reads it by reference at each paint, so
    // one window and one handler serve every case; null means white only.
    const drawing* current = nullptr;
    On(w.get_root_widget(), event_type::draw, [&](const event_info&) {
        drawer& d = *w.get_drawer();
        // Set anew at each paint, as the case before may have left another brush colour, and the
        // whole window is covered so that nothing old shows through.
        d.set_brush_color({1, 1, 1, 1});
        d.draw_rect({0, 0, 240, 160});
        if (current != nullptr)
            current->draw(d);
    });
    w.show(true);
    const auto blank = [&](const win32_test::Image& i) {
        return win32_test::PixelsUnlike(i, 0, 0, i.width, i.height, white) == 0;
    };
    for (const drawing& c : drawings) {
        SCOPED_TRACE(c.name);
        // White first, so that nothing of the drawing before is taken for this one.
        current = nullptr;
        w.update_rect({0, 0, 240, 160});
        // The image that comes back is tested again, so a wait that ended without a white window
        // stops the test here.
        ASSERT_TRUE(blank(win32_test::CaptureWhen(HandleOf(w), blank, 2000)));
        current = &c;
        w.update_rect({0, 0, 240, 160});
        // All looks must hold in the same image; a frame that satisfies only some of them does not
        // end the wait.
        const auto holds = [&](const win32_test::Image& i) {
            for (const look& l : c.looks)
                if (!Holds(i, l))
                    return false;
            return true;
        };
        const win32_test::Image shot = win32_test::CaptureWhen(HandleOf(w), holds, 2000);
        // Spaces and commas become underscores, hyphens stay: "a dotted line" is kept as
        // "drawing_a_dotted_line". The image is kept before the checks, so it is there when they
        // fail.
        std::string name = std::string("drawing_") + c.name;
        for (char& ch : name)
            if (ch == ' ' || ch == ',')
                ch = '_';
        win32_test::Keep(shot, name);
        // Not fatal, so each look that is missed is reported with its count, and the cases after
        // this one still run.
        for (const look& l : c.looks)
            EXPECT_TRUE(Holds(shot, l)) << l.what << ": " << Count(shot, l) << " pixels";
    }
}

TEST_F(Win32DrawingTest, ImagesArePremultipliedAndEachWindowKeepsItsOwnCopy)
{
    // White at alpha 128 makes premultiplying visible: 255 * 128 / 255 = 128 in each colour
    // channel, where straight alpha would leave 255.
    const std::vector<std::uint8_t> png = SolidPng(8, 8, 255, 255, 255, 128);
    bitmap image;
    ASSERT_TRUE(image.load_image(png.data(), png.size(), 1.0f));
    {
        const bitmap_data pixels = image.lock();
        EXPECT_EQ((std::vector<int>{pixels.pixels[0], pixels.pixels[1], pixels.pixels[2], pixels.pixels[3]}),
                  (std::vector<int>{128, 128, 128, 128}));
        // The pixels are read only between lock and unlock, and the lock is given back before the
        // image is loaded into or drawn.
        image.unlock(pixels);
    }
    // Bytes that are no image leave the image as it was.
    const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(image.load_image(junk, sizeof junk, 1.0f));
    EXPECT_TRUE(image.is_loaded());
    // A file that cannot be opened is a failure with its reason, as the
    // Cocoa image's; the toolkit's image answers false and logs it.
    const qvsdk::file_path missing("C:\\nonexistent-folder\\image.png");
    try {
        image.get_native().load_image(missing, 1.0f);
        // Reached only if nothing was thrown, so a load that returns quietly also fails the test.
        ADD_FAILURE() << "a missing file loaded";
    } catch (const qv_exception& failure) {
        EXPECT_STREQ(failure.what(), "unable to open the image file");
    }
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(image.load_image(missing, 1.0f));
    // Compared as a whole, so any other output on stderr during the load would fail it too.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "image file not loaded: " + missing.to_string() + ": unable to open the image file\n");
    EXPECT_TRUE(image.is_loaded());

    native_bitmap::platform& copies = image.get_native().get_platform();
    // Held by pointer so that this window can be destroyed in the middle of the test, while the
    // image and the second window live on.
    auto first = std::make_unique<window>();
    first->create("First", {100, 100, 100, 100}, 0);
    window second;
    second.create("Second", {300, 100, 100, 100}, 0);
    for (window* w : {first.get(), &second}) {
        // The window pointer is captured by value because the loop variable changes and is gone
        // when the paint comes; the image outlives the loop and is taken by reference.
        On(w->get_root_widget(), event_type::draw, [w, &image](const event_info&) {
            w->get_drawer()->draw_image(qvsdk::_vec2<int>{10, 10}, image);
        });
        w->show(true);
    }
    // A window's copy appears once it has drawn the image, so messages are pumped until both have
    // painted.
    ASSERT_TRUE(PumpUntil([&] { return copies.cache.size() == 2; }));
    first.reset();
    // The cache is keyed by the address of the drawer. The entry has to go with its window, or it
    // would stay under the address of a drawer that no longer exists.
    EXPECT_EQ(copies.cache.size(), 1u);
    EXPECT_EQ(copies.cache.count(&second.get_drawer()->get_native()), 1u);
}

TEST_F(Win32DrawingTest, ABlankImageDrawsThePixelsWrittenThroughItsLock)
{
    bitmap blank;
    blank.create({20, 20}, image_alpha::premultiplied);
    // An image that was only created does not count as loaded. It does after the lock and unlock
    // below, and this check shows that the change comes from there.
    EXPECT_FALSE(blank.is_loaded());
    const bitmap_data data = blank.lock();
    ASSERT_NE(data.pixels, nullptr);
    // A row may be longer than its 20 * 4 = 80 bytes of pixels, so the loop below steps from row
    // to row by the pitch.
    EXPECT_GE(data.pitch, 20 * 4);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            std::uint8_t* p = data.pixels + y * data.pitch + x * 4;
            // With alpha at 255 the premultiplied value equals the straight one, so the screen
            // should show 200 / 255 of blue exactly as written.
            p[0] = 200;  // opaque blue, blue first
            p[1] = 0;
            p[2] = 0;
            p[3] = 255;
        }
    }
    blank.unlock(data);
    ASSERT_TRUE(blank.is_loaded());

    window w;
    w.create("Blank", {150, 150, 200, 150}, 0);
    On(w.get_root_widget(), event_type::draw, [&](const event_info&) {
        w.get_drawer()->set_brush_color({1, 1, 1, 1});
        w.get_drawer()->draw_rect({0, 0, 200, 150});
        w.get_drawer()->draw_image(qvsdk::_vec2<int>{30, 40}, blank);
    });
    w.show(true);
    // Drawn at (30, 40), the 20 by 20 image covers columns 30 to 49 and rows 40 to 59. (39, 49) is
    // near its middle and (20, 20) lies outside it.
    const auto drawn = [](const win32_test::Image& i) {
        return Near(i.At(39, 49), Rgb(0.0f, 0.0f, 200.0f / 255)) && Near(i.At(20, 20), Rgb(1.0f, 1.0f, 1.0f));
    };
    const win32_test::Image shot = win32_test::CaptureWhen(HandleOf(w), drawn);
    win32_test::Keep(shot, "win32_blank_image");
    EXPECT_TRUE(drawn(shot));
    // This and the next line are the first and the last pixel of the image, so its place and its
    // unscaled size are both checked; (51, 61) is just past it.
    EXPECT_TRUE(Near(shot.At(30, 40), Rgb(0.0f, 0.0f, 200.0f / 255)));
    EXPECT_TRUE(Near(shot.At(49, 59), Rgb(0.0f, 0.0f, 200.0f / 255)));
    EXPECT_TRUE(Near(shot.At(51, 61), Rgb(1.0f, 1.0f, 1.0f)));
}

// A lost device (D2DERR_RECREATE_TARGET at the end of a paint) cannot be
// caused under Wine; the drawer is told so as the system would tell it.
TEST_F(Win32DrawingTest, ALostRenderTargetIsMadeAgainWithItsImagesOnTheNextPaint)
{
    const std::vector<std::uint8_t> png = SolidPng(40, 40, 0, 200, 0, 255);
    bitmap image;
    ASSERT_TRUE(image.load_image(png.data(), png.size(), 1.0f));
    window w;
    w.create("Lost", {150, 150, 200, 150}, 0);
    On(w.get_root_widget(), event_type::draw, [&](const event_info&) {
        w.get_drawer()->draw_image(qvsdk::_vec2<int>{20, 20}, image);
    });
    w.show(true);
    const auto green = [](const win32_test::Image& i) { return Near(i.At(40, 40), Rgb(0.0f, 200.0f / 255, 0.0f)); };
    // The image must have been painted first, so that there is a render target and a copy of the
    // image to lose.
    ASSERT_TRUE(green(win32_test::CaptureWhen(HandleOf(w), green)));

    native_drawer::platform& d = w.get_drawer()->get_native().get_platform();
    d.finish_frame(D2DERR_RECREATE_TARGET);
    // Losing the device drops all that was made with the target: the target itself, the fill
    // brush, and the image's copy, which must be gone from both the image's cache and the drawer's
    // own list.
    EXPECT_EQ(d.target(), nullptr);
    EXPECT_FALSE(d.device.fill);
    EXPECT_TRUE(image.get_native().get_platform().cache.empty());
    EXPECT_TRUE(d.bitmaps.empty());

    w.update_rect({0, 0, 200, 150});
    // The end of the lost frame does not make a new target; the next paint does. Both conditions
    // are waited for, as the image's copy is made only when the image is drawn again.
    ASSERT_TRUE(PumpUntil([&] { return d.target() != nullptr && !image.get_native().get_platform().cache.empty(); }));
    // Ending a paint well leaves everything standing.
    d.finish_frame(S_OK);
    EXPECT_NE(d.target(), nullptr);
    // A new target and a filled cache do not yet show that anything reached the screen, so the
    // pixel is captured once more.
    ASSERT_TRUE(green(win32_test::CaptureWhen(HandleOf(w), green)));
}

}  // namespace
