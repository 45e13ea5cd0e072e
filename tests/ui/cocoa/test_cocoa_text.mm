// Text of the Cocoa drawer in Tahoma, drawn in a window and photographed:
// faces by weight drawn as they are measured, vertical alignment, and
// clipped single lines. (An offscreen drawer's image is flipped, which
// GNUstep's text drawing does not follow: text is tested where users see
// it.)

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cocoa_test_support.h"
#include "qvsdk/ui/drawer.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/native_drawer.h"
#include "qvsdk/ui/cocoa/cocoa_platform.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/utils/macos/autorelease_pool.h"

namespace qvsdk::ui {
namespace {

constexpr int width = 240;
constexpr int height = 100;
const vec4 white{1, 1, 1, 1};

// Where the ink of a picture is: its count and bounding box (empty: right
// and bottom below left and top).
struct ink {
    int count = 0;
    int left = width, top = height, right = -1, bottom = -1;
};

ink ink_of(const cocoa_test::picture& p)
{
    ink result;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (p.at(x, y)[0] > 160)
                continue;
            ++result.count;
            result.left = std::min(result.left, x);
            result.right = std::max(result.right, x);
            result.top = std::min(result.top, y);
            result.bottom = std::max(result.bottom, y);
        }
    }
    return result;
}

class CocoaText : public ::testing::Test {
protected:
    void SetUp() override { QV_REQUIRE_DISPLAY(); }

    // Black text of a Tahoma face at 11 points on white, drawn by `draw` in
    // a window without a title bar, as the screen shows it.
    cocoa_test::picture drawn(const std::string& name, font_weight weight, text_valign valign,
                              const std::function<void(native_drawer&)>& draw)
    {
        window w;
        w.create("Text", {40, 40, width, height}, 0x2);
        event_manager::instance().add_event(&w.get_root_widget(), this, event_type::draw, [&](const event_info&) {
            native_drawer& d = w.get_drawer()->get_native();
            d.clear(white);
            d.set_text_font("Tahoma", 11.0f, weight, font_style::normal, false, draw_aliasing::antialiased);
            d.set_text_color({0, 0, 0, 1});
            d.set_text_format(text_align::left, valign);
            draw(d);
        });
        w.show(true);
        const cocoa_test::picture shot = cocoa_test::screenshot(w.get_client_rect(), "cocoa_text_" + name);
        EXPECT_EQ(shot.width, width);
        EXPECT_EQ(shot.height, height);
        return shot;
    }

    // A measurement with a drawer set up as drawn() sets it up.
    template <typename F>
    auto measured(font_weight weight, F measure)
    {
        native_drawer offscreen({width, height});
        offscreen.set_text_font("Tahoma", 11.0f, weight, font_style::normal, false, draw_aliasing::antialiased);
        return measure(offscreen);
    }

    autorelease_pool pool;
};

text_full_format tahoma_run(font_weight weight, int first, int end)
{
    text_full_format run;
    run.weight = weight;
    run.family = "Tahoma";
    run.size = 11.0f;
    run.first = first;
    run.end = end;
    return run;
}

const std::string hello = "Hello World";
const ivec4 line_box{10, 10, 220, 20};

// Whether "Hello World" drawn at the top of line_box lies where a line of
// that measured width goes. The text starts 1 right of the box, and so does
// the ink of its "H"; the ink ends 2 left of where the measured width ends
// (the width counts the point the drawer adds, and the "d" keeps a column
// clear on its right). So this display draws every face and run, to the
// pixel; a pixel either way allows for rounding, and text set 2 pixels off
// fails.
::testing::AssertionResult drawn_where_measured(const ink& seen, int measured_width)
{
    const int left = line_box.x + 1;
    const int right = line_box.x + measured_width - 2;
    if (std::abs(seen.left - left) > 1 || std::abs(seen.right - right) > 1)
        return ::testing::AssertionFailure() << "ink from " << seen.left << " to " << seen.right << ", not " << left
                                             << " to " << right;
    return ::testing::AssertionSuccess();
}

TEST_F(CocoaText, BoldDrawsMoreInkAndMeasuresWiderThanRegular)
{
    const auto plain = [](native_drawer& d) { d.draw_text(line_box, hello, {}); };
    const ink regular = ink_of(drawn("regular", font_weight::normal, text_valign::top, plain));
    const ink bold = ink_of(drawn("bold", font_weight::bold, text_valign::top, plain));
    const int regular_width = measured(font_weight::normal, [](native_drawer& d) {
        return d.calc_text_size(hello, {0, 0}, {}).x;
    });
    const int bold_width = measured(font_weight::bold, [](native_drawer& d) {
        return d.calc_text_size(hello, {0, 0}, {}).x;
    });
    ASSERT_GT(regular.count, 100);
    EXPECT_GT(bold.count, regular.count * 5 / 4);
    EXPECT_GT(bold_width, regular_width);
    // Each face lies where it was measured to lie, and the bold face is as
    // tall as the regular one: the same family, upright and at the same size.
    EXPECT_TRUE(drawn_where_measured(regular, regular_width));
    EXPECT_TRUE(drawn_where_measured(bold, bold_width));
    EXPECT_EQ(bold.top, regular.top);
    EXPECT_EQ(bold.bottom, regular.bottom);
}

TEST_F(CocoaText, ABoldRunWidensTheTextWhereItIsDrawnAndMeasured)
{
    const std::vector<text_full_format> runs{tahoma_run(font_weight::normal, 0, 6),
                                             tahoma_run(font_weight::bold, 6, 11)};
    const std::vector<text_full_format> plain_runs{tahoma_run(font_weight::normal, 0, 11)};
    const ink plain = ink_of(drawn("run_regular", font_weight::normal, text_valign::top,
                                   [&](native_drawer& d) { d.draw_text(line_box, hello, plain_runs); }));
    const ink bold = ink_of(drawn("run_bold", font_weight::normal, text_valign::top,
                                  [&](native_drawer& d) { d.draw_text(line_box, hello, runs); }));
    const int plain_width = measured(font_weight::normal, [&](native_drawer& d) {
        return d.calc_text_size(hello, {0, 0}, plain_runs).x;
    });
    const int bold_width = measured(font_weight::normal, [&](native_drawer& d) {
        return d.calc_text_size(hello, {0, 0}, runs).x;
    });
    const ivec4 world = measured(font_weight::normal, [&](native_drawer& d) {
        return d.get_string_rect(hello, {6, 11}, {0, 0}, runs);
    });
    EXPECT_GT(bold.count, plain.count + 40);
    EXPECT_GT(bold_width, plain_width);
    // Text with runs lies where it was measured to lie, as text without.
    EXPECT_TRUE(drawn_where_measured(plain, plain_width));
    EXPECT_TRUE(drawn_where_measured(bold, bold_width));
    // The rectangle of the bold word (a link's) ends where its advance ends,
    // 2 right of its ink's last column as above.
    EXPECT_NEAR(line_box.x + world.x + world.width - 2, bold.right, 1);
    EXPECT_GT(world.x, 20);
}

TEST_F(CocoaText, ALightWeightStaysInTahomaAtItsSize)
{
    // Tahoma has no light face: light text is its regular face, drawn and
    // measured exactly so, not a face of another family.
    const auto plain = [](native_drawer& d) { d.draw_text(line_box, "Privacy Policy", {}); };
    const cocoa_test::picture regular = drawn("light_as_regular", font_weight::normal, text_valign::top, plain);
    const cocoa_test::picture light = drawn("light", font_weight::light, text_valign::top, plain);
    EXPECT_GT(ink_of(light).count, 100);
    EXPECT_TRUE(regular.rgba == light.rgba);
    const auto size = [](native_drawer& d) { return d.calc_text_size("Privacy Policy", {0, 0}, {}); };
    EXPECT_EQ(measured(font_weight::light, size).x, measured(font_weight::normal, size).x);
    EXPECT_EQ(measured(font_weight::light, size).y, measured(font_weight::normal, size).y);
}

TEST_F(CocoaText, TheThreeWaysOfDrawingPlaceTheLineBoxAtTheTopCentreOrBottomOfTheBox)
{
    // One line box, as measured, sits at the box's top, in its middle or at
    // its bottom, whichever way the text is drawn: plain, with runs or
    // clipped. A line with capitals and descenders fills its box but for a
    // row (GNUstep's Tahoma lines keep no room above the capitals), so its
    // ink inside the line box, within a pixel, places the line box; and the
    // ink has the same offset from the line box's top in every case.
    const std::string line_text = "Hejpy World";
    const int line = measured(font_weight::normal, [&](native_drawer& d) {
        return d.calc_text_size(line_text, {0, 0}, {}).y;
    });
    const std::vector<text_full_format> runs{tahoma_run(font_weight::normal, 0, 11)};
    const struct {
        const char* name;
        std::function<void(native_drawer&, const ivec4&)> draw;
    } forms[] = {
        {"plain", [&](native_drawer& d, const ivec4& box) { d.draw_text(box, line_text, {}); }},
        {"runs", [&](native_drawer& d, const ivec4& box) { d.draw_text(box, line_text, runs); }},
        {"clipped",
         [&](native_drawer& d, const ivec4& box) { d.draw_clipped_text(box, {0, 0, width, height}, line_text); }},
    };
    const struct {
        const char* name;
        text_valign valign;
    } alignments[] = {{"top", text_valign::top}, {"centre", text_valign::center}, {"bottom", text_valign::bottom}};
    // An even and an odd room left by the line.
    const ivec4 boxes[] = {{10, 10, 220, 60}, {10, 12, 220, 45}};
    int first_offset = -100;
    for (const ivec4& box : boxes) {
        for (const auto& form : forms) {
            for (const auto& a : alignments) {
                const std::string name = std::string(form.name) + "_" + a.name + "_" + std::to_string(box.height);
                SCOPED_TRACE(name);
                const ink seen = ink_of(drawn("valign_" + name, font_weight::normal, a.valign,
                                              [&](native_drawer& d) { form.draw(d, box); }));
                ASSERT_GT(seen.count, 100);
                const int room = box.height - line;
                const int line_top = box.y + (a.valign == text_valign::top      ? 0
                                              : a.valign == text_valign::bottom ? room
                                                                                : room / 2);
                EXPECT_GE(seen.top, line_top - 1) << "line " << line << ", ink " << seen.top << " to " << seen.bottom;
                EXPECT_LE(seen.bottom, line_top + line) << "line " << line << ", ink " << seen.top << " to "
                                                        << seen.bottom;
                EXPECT_GE(seen.bottom - seen.top + 1, line - 2);
                if (first_offset == -100)
                    first_offset = seen.top - line_top;
                EXPECT_NEAR(seen.top - line_top, first_offset, 1);
            }
        }
    }
}

TEST_F(CocoaText, ClippedTextShowsOnlyWhatLiesInTheClip)
{
    const ivec4 box{10, 10, 220, 20};
    const auto with_clip = [&](ivec4 clip) {
        return [=](native_drawer& d) { d.draw_clipped_text(box, clip, hello); };
    };
    const ink whole = ink_of(drawn("clip_none", font_weight::normal, text_valign::top, with_clip({0, 0, width, height})));
    const ink left = ink_of(drawn("clip_left", font_weight::normal, text_valign::top, with_clip({0, 0, 36, height})));
    const ink lower = ink_of(drawn("clip_lower", font_weight::normal, text_valign::top, with_clip({0, 16, width, 20})));
    ASSERT_GT(whole.count, 100);
    EXPECT_GT(whole.right, 50);
    EXPECT_GT(left.count, 20);
    EXPECT_LE(left.right, 35);
    EXPECT_EQ(left.left, whole.left);
    EXPECT_GT(lower.count, 10);
    EXPECT_GE(lower.top, 16);
    EXPECT_LT(lower.count, whole.count);
}

TEST_F(CocoaText, EachStyleTakesTheFamilysOwnFaceOfRegularWidth)
{
    // Italic takes the family's oblique face of regular width, not a
    // condensed one; Tahoma, without an italic face, is slanted.
    const struct {
        const char* family;
        font_weight weight;
        font_style style;
        const char* face;
    } cases[] = {
        {"DejaVu Sans", font_weight::normal, font_style::normal, "DejaVuSans"},
        {"DejaVu Sans", font_weight::normal, font_style::italic, "DejaVuSans-Oblique"},
        {"DejaVu Sans", font_weight::bold, font_style::normal, "DejaVuSans-Bold"},
        {"DejaVu Sans", font_weight::bold, font_style::italic, "DejaVuSans-BoldOblique"},
        {"DejaVu Sans", font_weight::light, font_style::normal, "DejaVuSans-ExtraLight"},
        {"Tahoma", font_weight::bold, font_style::normal, "WineTahomaBold"},
        {"Tahoma", font_weight::normal, font_style::italic, "WineTahoma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        NSFont* font = cocoa::make_font(c.family, 11.0f, c.weight, c.style);
        ASSERT_NE(font, nil);
        EXPECT_STREQ([[font fontName] UTF8String], c.face);
    }
    // Drawn, regular italic is as wide as upright text (a condensed face is
    // a tenth narrower).
    const auto width_of = [&](font_style style) {
        native_drawer d({width, height});
        d.set_text_font("DejaVu Sans", 11.0f, font_weight::normal, style, false, draw_aliasing::antialiased);
        return d.calc_text_size(hello, {0, 0}, {}).x;
    };
    EXPECT_NEAR(width_of(font_style::italic), width_of(font_style::normal), 2);
}

TEST_F(CocoaText, BoldTahomaIsBoldWhereTheStandInFontDrawsItBold)
{
    // Wine's tahomabd.ttf, the stand-in for Tahoma Bold here, is bold only in
    // its embedded bitmaps, up to 12 points; its outlines, used from 13
    // points up, have the regular strokes. The face we pick is bold at every
    // size, and our text is bolder than regular text exactly where FreeType
    // draws the font file itself bolder.
    const auto bolder = [](int bold_ink, int regular_ink) { return bold_ink * 100 > regular_ink * 115; };
    for (int size = 9; size <= 16; ++size) {
        SCOPED_TRACE(size);
        EXPECT_STREQ([[cocoa::make_font("Tahoma", size, font_weight::bold, font_style::normal) fontName] UTF8String],
                     "WineTahomaBold");
        const auto at_size = [&](font_weight weight) {
            return [=](native_drawer& d) {
                d.set_text_font("Tahoma", static_cast<float>(size), weight, font_style::normal, false,
                                draw_aliasing::antialiased);
                d.draw_text(line_box, hello, {});
            };
        };
        const std::string name = std::to_string(size);
        const int ours_bold = ink_of(drawn("tahoma_bold_" + name, font_weight::bold, text_valign::top,
                                           at_size(font_weight::bold))).count;
        const int ours_regular = ink_of(drawn("tahoma_regular_" + name, font_weight::normal, text_valign::top,
                                              at_size(font_weight::normal))).count;
        int file_ink[2] = {0, 0};
        const char* files[2] = {"tahomabd", "tahoma"};
        for (int i = 0; i < 2; ++i) {
            const std::string shot = cocoa_test::screenshot_path(std::string("freetype_") + files[i] + "_" + name);
            cocoa_test::background_command render("convert -size " + std::to_string(width) + "x" +
                                                  std::to_string(height) + " xc:white -font /usr/share/wine/fonts/" +
                                                  files[i] + ".ttf -pointsize " + name +
                                                  " -fill black -annotate +11+25 '" + hello + "' '" + shot + "'");
            ASSERT_EQ(render.wait(), 0);
            file_ink[i] = ink_of(cocoa_test::picture_file(shot)).count;
        }
        ASSERT_GT(ours_regular, 100);
        EXPECT_EQ(bolder(ours_bold, ours_regular), bolder(file_ink[0], file_ink[1]))
            << "ours " << ours_bold << " against " << ours_regular << ", the font file's " << file_ink[0]
            << " against " << file_ink[1];
        if (size <= 12) {
            EXPECT_TRUE(bolder(ours_bold, ours_regular));
        }
    }
}

TEST_F(CocoaText, EachInvalidUtf8ByteShowsAsAReplacementCharacter)
{
    // Latin-1 bytes in a UTF-8 text (a file name from another system, say):
    // the rest of the text is drawn and measured, each such byte as U+FFFD.
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"greeting", "Gr\xFC\xDF" "e aus Z\xFC" "rich", "Gr\xEF\xBF\xBD\xEF\xBF\xBD" "e aus Z\xEF\xBF\xBDrich"},
        {"cafe", "caf\xE9", "caf\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto draw = [](const std::string& text) {
            return [text](native_drawer& d) { d.draw_text(line_box, text, {}); };
        };
        const cocoa_test::picture invalid = drawn(std::string("invalid_") + c.name, font_weight::normal,
                                                  text_valign::top, draw(c.text));
        const cocoa_test::picture replaced = drawn(std::string("replaced_") + c.name, font_weight::normal,
                                                   text_valign::top, draw(c.shown));
        EXPECT_GT(ink_of(invalid).count, 40);
        EXPECT_TRUE(invalid.rgba == replaced.rgba);
        const auto size_of = [](const std::string& text) {
            return [text](native_drawer& d) { return d.calc_text_size(text, {0, 0}, {}); };
        };
        const _vec2<int> size = measured(font_weight::normal, size_of(c.text));
        const _vec2<int> expected = measured(font_weight::normal, size_of(c.shown));
        EXPECT_EQ(size.x, expected.x);
        EXPECT_EQ(size.y, expected.y);
        // A window title keeps its characters too.
        window w;
        w.create(c.text, {40, 40, 100, 50}, 0);
        EXPECT_TRUE([[w.get_native_window().get_platform().nsWindow title]
            isEqualToString:[NSString stringWithUTF8String:c.shown.c_str()]]);
    }
}

}  // namespace
}  // namespace qvsdk::ui
