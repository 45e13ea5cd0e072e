/*
 * Runs the toolkit's text, bitmap, drawing, keyboard, pointer, input method and window calls
 * against a headless layer in place of the native one. Drawing tests go through pen() and then
 * read the log, runs and ranges that this layer recorded for the same window. Input tests go the
 * other way: they set the key, pointer or composition state first and then ask the facade what it
 * sees. The two table tests at the top need no window and pin down the UTF-8 to UTF-16 counting
 * that the text calls depend on.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qvsdk/ui/bitmap.h"
#include "qvsdk/ui/drawer.h"
#include "qvsdk/ui/ime.h"
#include "qvsdk/ui/keyboard.h"
#include "qvsdk/ui/theme_images.h"
#include "qvsdk/ui/utf16_position.h"
#include "tests/support/test_folder.h"
#include "ui_test_support.h"

namespace qvsdk::ui {
namespace {

using strings = std::vector<std::string>;

// A byte offset is clamped to the text at both ends, and each character that starts before it
// counts in full. Offset 2 in the mixed text falls inside the two-byte character at bytes 1 and 2,
// so the answer is already 2, the same as for offset 3.
TEST(Utf16Position, CountsUnitsOfTheCharactersBeforeAByte)
{
    struct case_ {
        const char* name;
        std::string text;
        std::int32_t byte;
        std::int32_t units;
    };
    const std::string mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a, e acute, euro, emoji, z
    // Characters start at bytes 0, 1, 3, 6 and 10 of the mixed text. The four-byte one takes two
    // UTF-16 units, so offset 10 gives 1 + 1 + 1 + 2 = 5. Some literals are split in two because a
    // hex escape takes in every hex digit that follows, and "\xFFa" would be read as one escape.
    const case_ cases[] = {
        {"ascii", "hello", 3, 3},
        {"before everything", mixed, 0, 0},
        {"negative", mixed, -4, 0},
        {"after a two-byte character", mixed, 3, 2},
        {"after a three-byte character", mixed, 6, 3},
        {"after a surrogate pair", mixed, 10, 5},
        {"the whole text", mixed, 11, 6},
        {"past the end", mixed, 50, 6},
        {"inside a sequence counts the character", mixed, 2, 2},
        {"stray bytes count one each", "\x80\xFF" "a", 3, 3},
        {"a cut sequence counts its lead", "\xE2\x82", 2, 2},
        {"an overlong form counts each byte", "\xC0\xAF" "a", 3, 3},
        {"an encoded surrogate counts each byte", "\xED\xA0\x80", 3, 3},
        {"a code point past U+10FFFF counts each byte", "\xF4\x90\x80\x80", 4, 4},
    };
    for (const case_& c : cases)
        EXPECT_EQ(utf16_position(c.text, c.byte), c.units) << c.name;
}

// Malformed input is never dropped or merged: a bad three-byte sequence becomes three replacement
// characters. This keeps the converted length equal to what utf16_position counts, so an offset
// computed from the bytes still points at the right unit of the converted text.
TEST(Utf16Text, EachByteThatStartsNoCharacterIsOneReplacementCharacter)
{
    // The NUL case passes explicit lengths, because a string built from the bare literal would end
    // at the NUL and test only "a".
    const struct {
        const char* name;
        std::string text;
        std::u16string units;
    } cases[] = {
        {"empty", "", u""},
        {"ascii with a NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"every length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", u"a\u00E9\u20AC\U0001F600z"},
        {"Latin-1 bytes", "Gr\xFC\xDF" "e aus Z\xFC" "rich", u"Gr\uFFFD\uFFFDe aus Z\uFFFDrich"},
        {"a Latin-1 byte at the end", "caf\xE9", u"caf\uFFFD"},
        {"a cut sequence, then a character", "\xE2\x82" "a", u"\uFFFD\uFFFDa"},
        {"a continuation byte alone", "\x80", u"\uFFFD"},
        {"overlong", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xB0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"the largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"the replacement character itself", "\xEF\xBF\xBD", u"\uFFFD"},
    };
    for (const auto& c : cases) {
        const std::u16string units = utf16_text(c.text);
        EXPECT_TRUE(units == c.units) << c.name;
        // Positions the toolkit counts hold in the converted text.
        EXPECT_EQ(utf16_position(c.text, static_cast<std::int32_t>(c.text.size())),
                  static_cast<std::int32_t>(units.size()))
            << c.name;
    }
}

class FacadeTest : public testing::window_test {
protected:
    // The base class has to run first because it provides the window. Clearing the log afterwards
    // drops whatever setup drew, so a test can compare the whole log with just its own calls.
    void SetUp() override
    {
        window_test::SetUp();
        headless::drawer_of(win).log.clear();
    }

    drawer& pen() { return *win.get_drawer(); }
    strings& drawn() { return headless::drawer_of(win).log; }
};

// Empty text, empty point lists and unloaded bitmaps are filtered out before the native drawer is
// called, in each overload listed here. A new overload needs the same check and a line in this
// test.
TEST_F(FacadeTest, NothingToDrawNeverReachesTheNativeDrawer)
{
    bitmap unloaded;
    pen().draw_text({0, 0, 10, 10}, "");
    pen().draw_clipped_text({0, 0, 10, 10}, {0, 0, 5, 5}, "");
    pen().draw_bezier({});
    pen().draw_bezier_gradient({}, {}, {});
    pen().draw_geometry({});
    pen().draw_geometry_border({}, true);
    pen().draw_geometry_gradient({0, 0, 1, 1}, std::vector<_vec2<int>>{}, {}, {}, orientation::horizontal);
    pen().draw_geometry_gradient({0, 0, 1, 1}, std::vector<bezier_segment>{}, {}, {}, orientation::vertical);
    pen().draw_image({0, 0}, unloaded);
    pen().draw_image({0, 0, 5, 5}, unloaded, true);
    pen().draw_image({0, 0, 5, 5}, unloaded, {0, 0, 1, 1}, false);
    pen().draw_image({0, 0}, unloaded, {0, 0, 1, 1});
    pen().draw_rect({0, 0, 5, 5}, unloaded);
    EXPECT_TRUE(drawn().empty());

    // Measuring follows the same rule as drawing: empty text gives a zero size and no offsets, and
    // a range whose end is not past its start gives an empty rectangle instead of an error.
    const _vec2<int> none = pen().calc_text_size("", {0, 0});
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_TRUE(pen().calc_char_offsets("").empty());
    const ivec4 empty_range = pen().get_string_rect("hello", {3, 3}, {0, 0});
    const ivec4 reversed = pen().get_string_rect("hello", {4, 2}, {0, 0});
    EXPECT_EQ((std::vector<int>{empty_range.x, empty_range.y, empty_range.width, empty_range.height}),
              (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(reversed.width, 0);

    // One real call shows that the log does record, so the empty log above means the calls were
    // held back.
    pen().draw_text({1, 2, 3, 4}, "x");
    EXPECT_EQ(drawn(), strings{"draw_text 1 2 3 4 x"});
}

TEST_F(FacadeTest, TextPositionsReachTheNativeLayerInUtf16Units)
{
    // "Grüße, 世界!" with a bold run over the second word (bytes 9 to 15).
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e, \xE4\xB8\x96\xE7\x95\x8C!";
    // The run is given in bytes, as callers do, and the facade converts both ends. Bytes 0 to 8
    // hold five one-byte and two two-byte characters, so first becomes 7. The two three-byte
    // characters of the word add one unit each, so end becomes 9.
    text_full_format bold;
    bold.weight = font_weight::bold;
    bold.first = 9;
    bold.end = 15;
    bold.link = "https://example.invalid/";

    pen().draw_text({0, 0, 100, 20}, text, {bold});
    ASSERT_EQ(headless::drawer_of(win).last_runs.size(), 1u);
    EXPECT_EQ(headless::drawer_of(win).last_runs[0].first, 7);
    EXPECT_EQ(headless::drawer_of(win).last_runs[0].end, 9);
    EXPECT_EQ(headless::drawer_of(win).last_runs[0].link, bold.link);

    // Measuring converts its runs separately from drawing, so it is checked on its own.
    pen().calc_text_size(text, {0, 0}, {bold});
    EXPECT_EQ(headless::drawer_of(win).last_runs[0].first, 7);

    // The font is fixed at size 10 so that the test layer measures 5 units a character. The word
    // then starts at 7 * 5 = 35 and is 2 * 5 = 10 wide, which holds only if the range was
    // converted as well as the run.
    pen().set_text_font("Tahoma", 10.0f, font_weight::normal, font_style::normal, false, draw_aliasing::aliased);
    const ivec4 word = pen().get_string_rect(text, {9, 15}, {0, 0}, {bold});
    EXPECT_EQ(headless::drawer_of(win).last_range.x, 7);
    EXPECT_EQ(headless::drawer_of(win).last_range.y, 9);
    EXPECT_EQ(word.x, 7 * 5);
    EXPECT_EQ(word.width, 2 * 5);
}

TEST_F(FacadeTest, ScaledImagesReportTheirLogicalSize)
{
    struct case_ {
        float scale;
        int width;
        int height;
    };
    // The logical size is the pixel size divided by the scale, with the fraction dropped: 14 by 28
    // pixels at scale 4 give 3 by 7, not 3.5 or 4.
    for (const case_& c : {case_{1, 14, 28}, case_{2, 7, 14}, case_{4, 3, 7}}) {
        bitmap image;
        ASSERT_TRUE(image.load_image(theme_image_checkbox, theme_image_checkbox_size, c.scale));
        EXPECT_EQ(image.get_size().x, c.width) << c.scale;
        EXPECT_EQ(image.get_size().y, c.height) << c.scale;
    }
}

// Three kinds of failure are tried on one loaded bitmap: bytes of no image format, a valid image
// cut to 40 bytes, and a path that cannot be opened. Loading must replace the old image only once
// the new one is complete, and an error raised by the loader must come back as false.
TEST_F(FacadeTest, FailedLoadsAnswerFalseAndKeepTheImage)
{
    bitmap image;
    ASSERT_TRUE(image.load_image(theme_image_message_popup, theme_image_message_popup_size, 1.0f));
    const unsigned char garbage[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(image.load_image(garbage, sizeof garbage, 1.0f));
    EXPECT_FALSE(image.load_image(theme_image_message_popup, 40, 1.0f));  // cut short
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(image.load_image(file_path("/nonexistent/folder/picture.png"), 1.0f));  // the loader raises
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(image.is_loaded());
    // The width of 28 belongs to the first image, so none of the failed loads left its mark.
    EXPECT_EQ(image.get_size().x, 28);

    pen().draw_image({3, 4}, image);
    EXPECT_EQ(drawn(), strings{"draw_image 3 4"});
}

// A file that gives no image answers false and leaves the image as it was;
// the log names the file and the reason.
TEST_F(FacadeTest, AFileThatGivesNoImageIsNamedInTheLogWithTheReason)
{
    const std::string folder = test_folder::Root() + "/image_files";
    // Existing folders are no error here, so the test can run again in the same place. The paths
    // go through u8path because the strings hold UTF-8, which is not the narrow encoding on every
    // platform.
    std::filesystem::create_directories(std::filesystem::u8path(folder));
    const std::string garbage = folder + "/garbage.png";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before anything loads it.
    std::ofstream(std::filesystem::u8path(garbage), std::ios::binary) << "no picture in here";
    const std::string picture = folder + "/checkbox.png";
    std::ofstream(std::filesystem::u8path(picture), std::ios::binary)
        .write(reinterpret_cast<const char*>(theme_image_checkbox), theme_image_checkbox_size);
    const std::string missing = folder + "/missing.png";
    struct case_ {
        const char* name;
        std::string path;
        bool loaded;
        std::string reason;  // none when loaded
    };
    const case_ cases[] = {
        {"a missing file", missing, false, "unable to open the image file"},
        {"a file of no image", garbage, false, "no image the system can decode"},
        {"a picture", picture, true, ""},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        bitmap image;
        // The bitmap starts with an image 28 wide while the picture on disk is 14 wide, so the
        // width at the end tells which of the two it holds.
        ASSERT_TRUE(image.load_image(theme_image_message_popup, theme_image_message_popup_size, 1.0f));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(image.load_image(file_path(c.path), 1.0f), c.loaded);
        const std::string logged = ::testing::internal::GetCapturedStderr();
        // The whole output is compared, so a successful load must log nothing and a failed one
        // exactly one line.
        EXPECT_EQ(logged, c.loaded ? "" : "image file not loaded: " + file_path(c.path).to_string() + ": " + c.reason + "\n");
        EXPECT_EQ(image.get_size().x, c.loaded ? 14 : 28);
    }
}

TEST_F(FacadeTest, TakingAnImageOverLeavesTheOtherEmpty)
{
    bitmap first;
    ASSERT_TRUE(first.load_image(theme_image_checkbox, theme_image_checkbox_size, 1.0f));
    // Constructing from another bitmap hands the image over even without std::move: the source is
    // left unloaded with size 0. Use clone() where both must stay usable.
    bitmap second(first);
    EXPECT_TRUE(second.is_loaded());
    EXPECT_FALSE(first.is_loaded());
    EXPECT_EQ(first.get_size().x, 0);
    bitmap third(std::move(second));
    EXPECT_TRUE(third.is_loaded());
    EXPECT_FALSE(second.is_loaded());
    // An emptied bitmap is not like a newly constructed one: it refuses to load again, even from
    // valid data.
    EXPECT_FALSE(second.load_image(theme_image_checkbox, theme_image_checkbox_size, 1.0f));
}

TEST_F(FacadeTest, CloningCopiesPixelsWithinTheNewImage)
{
    bitmap source;
    ASSERT_TRUE(source.load_image(theme_image_checkbox, theme_image_checkbox_size, 1.0f));
    bitmap copy = source.clone();
    ASSERT_TRUE(copy.is_loaded());
    bitmap_data a = source.lock();
    bitmap_data b = copy.lock();
    // The sizes must match before the bytes are compared, or memcmp would read past the end of the
    // smaller image.
    ASSERT_EQ(a.byte_size, b.byte_size);
    EXPECT_EQ(std::memcmp(a.pixels, b.pixels, a.byte_size), 0);
    source.unlock(a);
    copy.unlock(b);

    // At scale 4 the copy has the logical size, a quarter of the pixels wide.
    bitmap scaled;
    ASSERT_TRUE(scaled.load_image(theme_image_timeline_key_mark, theme_image_timeline_key_mark_size, 4.0f));
    bitmap small = scaled.clone();
    EXPECT_EQ(small.get_size().x, 9);
    EXPECT_EQ(small.get_size().y, 18);
    bitmap_data big = scaled.lock();
    bitmap_data part = small.lock();
    // Rows are compared one by one because the two images have different pitches. Each row of the
    // copy is 9 pixels of 4 bytes and equals the first 36 bytes of the same source row, so the
    // clone is the top left corner at full resolution, not a shrunken picture.
    for (int y = 0; y < part.size.y; ++y)
        EXPECT_EQ(std::memcmp(part.pixels + y * part.pitch, big.pixels + y * big.pitch, 9 * 4), 0) << y;
    scaled.unlock(big);
    small.unlock(part);

    bitmap nothing;
    EXPECT_FALSE(nothing.clone().is_loaded());
}

TEST_F(FacadeTest, ABlankImageBecomesDrawableWhenUnlocked)
{
    bitmap blank;
    blank.create({4, 3}, image_alpha::straight);
    EXPECT_FALSE(blank.is_loaded());
    // Until its pixels are given the drawer leaves it out, in every form.
    pen().draw_image({1, 2}, blank);
    pen().draw_image({0, 0, 8, 6}, blank, true);
    pen().draw_image({0, 0, 8, 6}, blank, {0, 0, 2, 2}, false);
    pen().draw_image({1, 2}, blank, {0, 0, 2, 2});
    pen().draw_rect({0, 0, 8, 6}, blank);
    EXPECT_TRUE(drawn().empty());

    // Locking works before the image counts as loaded, since this is how its pixels are supplied.
    // Four pixels of 4 bytes need a pitch of at least 16; rows may be padded, so the byte size is
    // checked as pitch times 3 rows.
    bitmap_data pixels = blank.lock();
    EXPECT_GE(pixels.pitch, 16);
    EXPECT_EQ(pixels.byte_size, static_cast<std::uint32_t>(pixels.pitch) * 3u);
    EXPECT_EQ(pixels.bits_per_pixel, 32u);
    EXPECT_EQ(pixels.size.x, 4);
    // Unlocking is the step that makes the image loaded. The five calls that were ignored above
    // now all reach the log, in order.
    blank.unlock(pixels);
    EXPECT_TRUE(blank.is_loaded());
    pen().draw_image({1, 2}, blank);
    pen().draw_image({0, 0, 8, 6}, blank, true);
    pen().draw_image({0, 0, 8, 6}, blank, {0, 0, 2, 2}, false);
    pen().draw_image({1, 2}, blank, {0, 0, 2, 2});
    pen().draw_rect({0, 0, 8, 6}, blank);
    EXPECT_EQ(drawn(), (strings{"draw_image 1 2", "draw_image 0 0 8 6", "draw_image 0 0 8 6 from 0 0 2 2",
                                "draw_image 1 2 from 0 0 2 2", "draw_rect_image 0 0 8 6"}));
}

TEST_F(FacadeTest, AKeyPressIsReportedOnceWhileHeld)
{
    // was_key_pressed remembers the key between calls, so the test first polls it released to
    // start from a known state. After that only the change from up to down counts: 100 polls of a
    // held key give one press.
    headless::set_key(keyboard::space, false);
    EXPECT_FALSE(keyboard::was_key_pressed(keyboard::space));
    headless::set_key(keyboard::space, true);
    int presses = 0;
    for (int poll = 0; poll < 100; ++poll)
        presses += keyboard::was_key_pressed(keyboard::space) ? 1 : 0;
    EXPECT_EQ(presses, 1);
    headless::set_key(keyboard::space, false);
    // This poll lets the keyboard see the release, so the press that follows counts as a new one.
    EXPECT_FALSE(keyboard::was_key_pressed(keyboard::space));
    headless::set_key(keyboard::space, true);
    EXPECT_TRUE(keyboard::was_key_pressed(keyboard::space));
    headless::set_key(keyboard::space, false);
}

TEST_F(FacadeTest, PointerPositionsAreRelativeToTheWidget)
{
    // The test layer gives only the pointer on the screen and in the client
    // area (at 100, 100); the widget's own offsets are the facade's.
    widget outer;
    widget inner;
    widget innermost;
    widget loose;
    // Each rectangle is relative to its parent, so the offsets add up. The pointer at 140, 160 is
    // 40, 60 in the client area; taking off 10, 20, then 5, 5, then 3, 4 gives 30, 40, then 25,
    // 35, then 22, 31.
    outer.create(win.get_root_widget(), {10, 20, 100, 100});
    inner.create(outer, {5, 5, 20, 20});
    innermost.create(inner, {3, 4, 10, 10});
    headless::set_pointer({140, 160});
    struct case_ {
        const char* name;
        const widget* relative_to;
        int x, y;
    };
    // A null widget and one that was never created both fall back to screen coordinates.
    const case_ cases[] = {
        {"the screen", nullptr, 140, 160},
        {"a widget outside any window", &loose, 140, 160},
        {"the root widget", &win.get_root_widget(), 40, 60},
        {"a child of the root", &outer, 30, 40},
        {"a grandchild", &inner, 25, 35},
        {"three levels down", &innermost, 22, 31},
    };
    for (const case_& c : cases) {
        const _vec2<int> p = mouse::get_position(c.relative_to);
        EXPECT_EQ((std::vector<int>{p.x, p.y}), (std::vector<int>{c.x, c.y})) << c.name;
    }
    EXPECT_EQ(mouse::screenDpi.x, 72);
    // The way back adds the same offsets: 100 + 10 + 5 = 115 across and 100 + 20 + 5 = 125 down.
    const _vec2<int> screen = inner.get_screen_pos();
    EXPECT_EQ(screen.x, 115);
    EXPECT_EQ(screen.y, 125);
}

TEST_F(FacadeTest, TheInputMethodReadsTheNativeComposition)
{
    ime& method = *win.get_ime();
    // This is the platform object behind the same input method, so what is written here is what
    // the facade reads. Ending the composition must clear both the flag and the text.
    native_ime::platform& native = method.get_native().get_platform();
    method.enable({10, 20, 2, 16});
    EXPECT_EQ(native.caret.y, 20);
    native.composing = true;
    native.composition = L"ka";
    native.cursor = 2;
    EXPECT_TRUE(method.is_composing());
    EXPECT_EQ(method.get_string(), L"ka");
    EXPECT_EQ(method.get_cursor_position(), 2);
    method.end_composition();
    EXPECT_FALSE(method.is_composing());
    EXPECT_TRUE(method.get_string().empty());
}

TEST_F(FacadeTest, TheWindowCentresOnThePointer)
{
    headless::set_pointer({500, 400});
    win.center_on_mouse();
    const ivec4 r = win.get_client_rect();
    // The pointer ends up in the middle of the client area: 500 less half the width of 300 is 350.
    EXPECT_EQ(r.x, 350);
    EXPECT_EQ(r.y, 300);
    EXPECT_EQ(r.width, 300);
}

}  // namespace
}  // namespace qvsdk::ui
