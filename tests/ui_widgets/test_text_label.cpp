/*
 * Checks how a text label draws, measures and sizes itself in plain and markup mode, and how its
 * links react to the pointer. Each test sets text or markup on one label and then reads the label,
 * the calls recorded by the test pen, or the desktop's cursor and opened links. The expected
 * numbers come from the test layer's fixed metrics: half the font size for a character and the
 * size plus 2 for a line, so 5.5 and 13 at the default 11. Set-up steps that resize the label or
 * clear the recorded calls matter, because automatic sizing changes the rectangle the next case
 * would start from.
 */
#include <string>
#include <vector>

#include "widget_test_support.h"
#include "qvsdk/ui/widgets/text_label.h"

namespace qvsdk::ui {
namespace {

using strings = std::vector<std::string>;
using testing::rect_of;

class LabelTest : public testing::widgets_test {
protected:
    void SetUp() override
    {
        // The base fixture is set up before its window is used as the label's parent.
        widgets_test::SetUp();
        label.create(win.get_root_widget(), {10, 20, 200, 30});
    }

    // A point of the label in root coordinates.
    static _vec2<int> at(int x, int y) { return {10 + x, 20 + y}; }

    // Created at (10, 20), the offset that at() adds; the two have to change together.
    text_label label;
};

TEST_F(LabelTest, PlainTextIsDrawnInTheLabelFont)
{
    label.get_theme().set_style_value("label_font_weight", font_weight::bold);
    label.get_theme().set_style_value("label_text_underlined", true);
    label.set_text("Grüße", false, false);
    EXPECT_EQ(only(paint(label), "draw"),
              (strings{"draw_rect 0 0 200 30", "draw_rect_border 0 0 200 30", "draw_text 0 0 200 30 Grüße"}));
    EXPECT_EQ(pen().weight, font_weight::bold);
    EXPECT_TRUE(pen().underline);
    EXPECT_TRUE(pen().last_runs.empty());
    EXPECT_FLOAT_EQ(pen().text_color.alpha, 1.0f);

    label.enable(false);
    paint(label);
    // Disabling halves the alpha of the text colour, from 1 to 0.5, and shows only after another
    // paint.
    EXPECT_FLOAT_EQ(pen().text_color.alpha, 0.5f);
}

TEST_F(LabelTest, MarkupIsDrawnWithItsRunsInUtf16Units)
{
    label.set_html_text("<b>Ünï </b><a href=\"x\">ça</a>", false, false);
    paint(label);
    // The third run is the empty one that closes the text. "Ünï " is 6 bytes but 4 UTF-16 units
    // and "ça" is 3 bytes but 2 units, so the pen gets ends 4 and 6 where the label's own byte
    // positions would be 6 and 9.
    ASSERT_EQ(pen().last_runs.size(), 3u);
    EXPECT_EQ(pen().last_runs[0].first, 0);
    EXPECT_EQ(pen().last_runs[0].end, 4);
    EXPECT_EQ(pen().last_runs[1].end, 6);
}

TEST_F(LabelTest, AutoSizeTakesTheMeasuredSizeOnTheChosenAxes)
{
    label.set_text("Größe", false, false);
    EXPECT_EQ(rect_of(label.get_rect()), (std::vector<int>{10, 20, 200, 30}));
    label.set_text("Größe", true, false);
    // Five characters of 5.5 make 27.5, which becomes 28; the height is kept.
    EXPECT_EQ(rect_of(label.get_rect()), (std::vector<int>{10, 20, 28, 30}));
    label.set_text("two\nlines", false, true);
    // The width left by the step before, 28, still holds "lines" at 27.5, so only the newline
    // breaks the text: two lines of 13.
    EXPECT_EQ(rect_of(label.get_rect()), (std::vector<int>{10, 20, 28, 26}));
    label.set_text("Größe", true, true);
    EXPECT_EQ(rect_of(label.get_rect()), (std::vector<int>{10, 20, 28, 13}));

    // A theme change sizes the label again.
    label.get_theme().set_style_value("label_font_size", 22.0f);
    // No text is set here: the label remembers that both axes were automatic. At size 22 it needs
    // 5 * 11 = 55 across and 22 + 2 = 24 down.
    EXPECT_EQ(rect_of(label.get_rect()), (std::vector<int>{10, 20, 55, 24}));
}

TEST_F(LabelTest, MeasuringIsLimitedOnTheAxesTheLabelKeeps)
{
    // At size 10 the test layer gives 5 units a character and 12 a line: the
    // 200-unit label holds 40 characters, eight of the ten words.
    label.get_theme().set_style_value("label_font_size", 10.0f);
    label.get_theme().set_style_value("label_font_weight", font_weight::bold);
    const std::string words = "abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd";
    const std::string eight = words.substr(0, 39);
    struct case_ {
        const char* name;
        bool auto_width, auto_height;
        std::vector<int> limit;
        strings lines;
        std::vector<int> rect;
    };
    // A limit of 0 means unlimited on that axis. All ten words are 49 characters, 245 units; eight
    // are 39 characters, 195 units, and a ninth would need 220, so the kept width of 200 breaks
    // there and gives two lines of 12.
    const case_ cases[] = {
        {"width: unlimited across, the height kept", true, false, {0, 30}, {words}, {10, 20, 245, 30}},
        {"height: wrapped at the kept width", false, true, {200, 0}, {eight, "abcd abcd"}, {10, 20, 200, 24}},
        {"both: one unlimited line", true, true, {0, 0}, {words}, {10, 20, 245, 12}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case's sizing, since the kept axis supplies the limit. The calls are
        // cleared afterwards so that only set_text is counted.
        label.set_rect({10, 20, 200, 30});
        pen().calls.clear();
        label.set_text(words, c.auto_width, c.auto_height);
        const auto measures = calls_of(pen().calls, "calc_text_size");
        ASSERT_EQ(measures.size(), 1u);
        EXPECT_EQ((std::vector<int>{measures[0].limit.x, measures[0].limit.y}), c.limit);
        EXPECT_EQ(measures[0].lines, c.lines);
        EXPECT_FLOAT_EQ(measures[0].size, 10.0f);
        EXPECT_EQ(measures[0].weight, font_weight::bold);
        EXPECT_EQ(rect_of(label.get_rect()), c.rect);
    }

    // Cleared before the resize this time, so neither the resize nor the text may measure when
    // both axes are kept.
    pen().calls.clear();
    label.set_rect({10, 20, 200, 30});
    label.set_text(words, false, false);
    EXPECT_TRUE(calls_of(pen().calls, "calc_text_size").empty());
}

TEST_F(LabelTest, LinkRectanglesAreFoundWithinTheMeasuringLimits)
{
    // The link wraps to the third line at the label's width, but stays on the
    // second when the width is the label's to choose.
    label.get_theme().set_style_value("label_font_size", 10.0f);
    const std::string markup = "<p>abcd abcd abcd abcd abcd abcd abcd abcd <a href=\"x\">link</a></p>";
    struct case_ {
        const char* name;
        bool auto_width, auto_height;
        std::vector<int> limit;
        std::vector<int> link;
    };
    // The paragraph opens with a newline, so the words stand on the second line, at y 12. Eight
    // words and a space fill 40 characters, so the link would start at 200 and end at 220. Within
    // 200 it wraps to (0, 24); without a limit it stays at (200, 12).
    const case_ cases[] = {
        {"auto height", false, true, {200, 0}, {0, 24, 20, 12}},
        {"neither", false, false, {200, 30}, {0, 24, 20, 12}},
        {"auto width", true, false, {0, 30}, {200, 12, 20, 12}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        label.set_rect({10, 20, 200, 30});
        pen().calls.clear();
        label.set_html_text(markup, c.auto_width, c.auto_height);
        const auto asked = calls_of(pen().calls, "get_string_rect");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ((std::vector<int>{asked[0].limit.x, asked[0].limit.y}), c.limit);
        ASSERT_EQ(label.get_links().size(), 1u);
        EXPECT_EQ(rect_of(label.get_links()[0].rect), c.link);
    }
}

TEST_F(LabelTest, MarkupIsMeasuredWithTheSizesOfItsRuns)
{
    // "Big" at size 20 (10 units a character, 22 a line) and a link at 11.
    label.set_html_text("<font size=\"5\">Big</font><a href=\"x\">go</a>", true, true);
    // The width adds up the runs, 3 * 10 + 2 * 5.5 = 41, while the tallest run sets the line
    // height. The link's rectangle takes that full 22 too, although its own font is smaller.
    EXPECT_EQ(rect_of(label.get_rect()), (std::vector<int>{10, 20, 41, 22}));
    ASSERT_EQ(label.get_links().size(), 1u);
    EXPECT_EQ(rect_of(label.get_links()[0].rect), (std::vector<int>{30, 0, 11, 22}));
}

TEST_F(LabelTest, ALinkHasOneHotRectangleThatOpensItsTarget)
{
    // "Ünï " is four UTF-16 units of 5.5 in the test layer, "ça" two more.
    label.set_html_text("<b>Ünï </b><a href=\"https://example.org/ä?v=1\">ça</a>", false, false);
    ASSERT_EQ(label.get_links().size(), 1u);
    EXPECT_EQ(rect_of(label.get_links()[0].rect), (std::vector<int>{22, 0, 11, 13}));

    // Bounds are inclusive.
    click(at(34, 5));
    click(at(21, 5));
    click(at(25, 14));
    EXPECT_TRUE(testing::opened_links().empty());
    click(at(33, 13));
    click(at(22, 0));
    EXPECT_EQ(testing::opened_links(), (strings{"https://example.org/ä?v=1", "https://example.org/ä?v=1"}));
}

// A link the system does not take is written to the log, which is all the
// label can do with it.
TEST_F(LabelTest, ALinkTheSystemRefusesIsWrittenToTheLog)
{
    label.set_html_text("<a href=\"https://example.org/ä\">go</a>", false, false);
    // The refused pass comes first, so the shared switch is left off at the end. The single entry
    // expected after the second pass also shows that the refused link was not counted as opened.
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "taken");
        testing::links_refused() = refused;
        ::testing::internal::CaptureStderr();
        click(at(5, 5));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), refused ? "link not opened: https://example.org/ä\n" : "");
        EXPECT_EQ(testing::opened_links(), refused ? strings{} : strings{"https://example.org/ä"});
    }
}

TEST_F(LabelTest, ThePointerIsAHandOnlyOverALink)
{
    label.set_html_text("<a href=\"x\">go</a> and <a href=\"y\">on</a>", false, false);
    move_to(at(5, 5));
    move_to(at(5, 5));
    EXPECT_EQ(desktop().last_cursor, cursor::hand);
    // The text is nine characters, 49.5 units wide, so 60 is past the second link too.
    move_to(at(60, 5));
    EXPECT_EQ(desktop().last_cursor, cursor::arrow);
}

TEST_F(LabelTest, OnlyTheFirstLinkUnderThePointerOpens)
{
    label.set_html_text("<a href=\"first\">go</a><a href=\"second\">on</a><b>x</b>", false, false);
    // Two runs that look alike merged into one that keeps the first target.
    ASSERT_EQ(label.get_links().size(), 1u);
    // The point lies in "on", which covers 11 to 22, and still opens the target of "go".
    click(at(15, 5));
    EXPECT_EQ(testing::opened_links(), strings{"first"});
}

TEST_F(LabelTest, PlainModeHasNoLinksToFollow)
{
    label.set_text("https://example.org", false, false);
    move_to(at(5, 5));
    move_to(at(6, 5));
    click(at(5, 5));
    EXPECT_TRUE(testing::opened_links().empty());
    // No cursor call at all is expected, not even one setting the arrow: text that merely looks
    // like an address gets no link handling.
    EXPECT_EQ(desktop().cursor_calls, 0);
}

TEST_F(LabelTest, LinkRectanglesStayWhereTheMarkupWasSet)
{
    label.set_html_text("<a href=\"x\">go</a>", false, false);
    label.set_rect({50, 20, 200, 30});
    // Link rectangles are relative to the label, so moving it from 10 to 50 leaves them unchanged.
    EXPECT_EQ(rect_of(label.get_links()[0].rect), (std::vector<int>{0, 0, 11, 13}));
}

TEST_F(LabelTest, PlainTextAfterMarkupDropsItsRunsAndLinks)
{
    label.get_theme().set_style_value("label_font_weight", font_weight::bold);
    label.set_html_text("<a href=\"x\">go</a> on", false, false);
    ASSERT_EQ(label.get_links().size(), 1u);

    label.set_text("plain", false, false);
    EXPECT_FALSE(label.is_markup());
    EXPECT_TRUE(label.get_runs().empty());
    EXPECT_TRUE(label.get_links().empty());

    // Where the link was, the pointer stays an arrow and a click opens
    // nothing.
    move_to(at(5, 5));
    move_to(at(6, 5));
    click(at(5, 5));
    EXPECT_TRUE(testing::opened_links().empty());
    EXPECT_EQ(desktop().cursor_calls, 0);

    // It is drawn as plain text, in the label's font.
    EXPECT_EQ(only(paint(label), "draw_text"), strings{"draw_text 0 0 200 30 plain"});
    EXPECT_TRUE(pen().last_runs.empty());
    EXPECT_EQ(pen().weight, font_weight::bold);

    // New markup brings its links back.
    label.set_html_text("<a href=\"y\">go</a> on", false, false);
    click(at(5, 5));
    // Only "y" is listed, so the earlier click on the plain text left nothing behind.
    EXPECT_EQ(testing::opened_links(), strings{"y"});
}

}  // namespace
}  // namespace qvsdk::ui
