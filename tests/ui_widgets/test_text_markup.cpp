#include <cstdio>
#include <string>
#include <vector>

#include "widget_test_support.h"
#include "qvsdk/ui/widgets/text_label.h"

namespace qvsdk::ui {
namespace {

using strings = std::vector<std::string>;

// A run as "first-end" followed by what differs from the base format: b
// (bold), i (italic), u (underline), the family and size when not Tahoma 11,
// the colour as #rrggbbaa when not all zero, and ->target for a link.
std::string describe(const text_full_format& run)
{
    std::string d = std::to_string(run.first) + "-" + std::to_string(run.end);
    if (run.weight == font_weight::bold)
        d += " b";
    if (run.style == font_style::italic)
        d += " i";
    if (run.underline)
        d += " u";
    if (run.family != "Tahoma")
        d += " " + run.family;
    if (run.size != 11.0f)
        d += " " + std::to_string(static_cast<int>(run.size));
    const vec4& c = run.color;
    if (c.red != 0.0f || c.green != 0.0f || c.blue != 0.0f || c.alpha != 0.0f) {
        char hex[16];
        std::snprintf(hex, sizeof hex, " #%02x%02x%02x%02x", static_cast<int>(c.red * 255.0f + 0.5f),
                      static_cast<int>(c.green * 255.0f + 0.5f), static_cast<int>(c.blue * 255.0f + 0.5f),
                      static_cast<int>(c.alpha * 255.0f + 0.5f));
        d += hex;
    }
    if (!run.link.empty())
        d += " ->" + run.link;
    return d;
}

class MarkupTest : public testing::widgets_test {};

TEST_F(MarkupTest, MarkupReadsIntoTextAndRuns)
{
    struct case_ {
        const char* markup;
        const char* text;
        strings runs;
    };
    const case_ cases[] = {
        {"Hello", "", {"0-0"}},
        {"<p>Hello</p>", "\nHello\n", {"0-7", "7-7"}},
        {"<b>bold</b> rest", "bold", {"0-4 b", "4-4"}},
        {"a <b>b</b>", "a b", {"0-2", "2-3 b", "3-3"}},
        {"<ul><li>One</li><li>Two</li></ul>", "\n* One\n* Two\n", {"0-13", "13-13"}},
        {"<i>x\ny</i>", "xy", {"0-2 i", "2-2"}},
        {"<b> \n\t\r</b>", "", {"0-0"}},
        {"a<br>b<br>", "a\nb\n", {"0-4", "4-4"}},
        {"<u>under</u><i>slant</i>", "underslant", {"0-5 u", "5-10 i", "10-10"}},
        // Document tags and unknown ones leave their text to the next run.
        {"<html>a<body>b<b>c</b></body></html>", "abc", {"0-2", "2-3 b", "3-3"}},
        {"<B>a</B><BR>", "a", {"0-1"}},
        // A second '<' restarts the tag; a lone '>' is text.
        {"x<y<b>z</b>", "x<yz", {"0-3", "3-4 b", "4-4"}},
        {"a>b<b>c</b>", "a>bc", {"0-3", "3-4 b", "4-4"}},
        {"<b>cut", "", {"0-0 b"}},
        // Closing tags with nothing open never take the base format away.
        {"</b></font></a>x<b>y</b>", "xy", {"0-1", "1-2 b", "2-2"}},
        {"<b><i>both</i></b>", "both", {"0-4 b i", "4-4"}},
        {"<font face=\"Verdana\" size=\"3\" color=\"#FF0000\">r</font>", "r", {"0-1 Verdana 12 #ff0000ff", "1-1"}},
        {"<font color = \"#1b6936\">g</font>", "g", {"0-1 #1b6936ff", "1-1"}},
        {"<font color=\"#zz\">k</font>", "k", {"0-1 #000000ff", "1-1"}},
        {"<font size=3 face=\"Serif\">s</font>", "s", {"0-1 Serif 12", "1-1"}},
        {"<font face=\"Serif\" size=3>s</font>", "s", {"0-1 Serif", "1-1"}},
        {"<a href=\"x\">go</a>", "go", {"0-2 u #0000ffff ->x", "2-2"}},
        {"<a name=\"n\">go</a>", "go", {"0-2", "2-2"}},
        // Runs that look alike merge and keep the first target.
        {"<a href=\"x\">go</a><a href=\"y\">on</a>", "goon", {"0-4 u #0000ffff ->x", "4-4"}},
        // Positions count bytes of the UTF-8 text.
        {"<p>Grüße</p>", "\nGrüße\n", {"0-9", "9-9"}},
        {"<b>Ünï </b><a href=\"https://example.org/ä\">ça</a>", "Ünï ça",
         {"0-6 b", "6-9 u #0000ffff ->https://example.org/ä", "9-9"}},
    };
    text_label label;
    label.create(win.get_root_widget(), {0, 0, 200, 100});
    for (const case_& c : cases) {
        SCOPED_TRACE(c.markup);
        label.set_html_text(c.markup, false, false);
        EXPECT_EQ(label.get_text(), c.text);
        strings runs;
        for (const text_full_format& run : label.get_runs())
            runs.push_back(describe(run));
        EXPECT_EQ(runs, c.runs);
    }
}

TEST_F(MarkupTest, AFontSizeThatIsNotAPositiveNumberKeepsTheSizeInForce)
{
    struct case_ {
        const char* size;
        float read;
    };
    // Sizes read as decimal numbers from the start of the value, times 4;
    // the label's own size is 11.
    const case_ cases[] = {
        {"3", 12.0f},   {"2.5", 10.0f}, {"+1", 4.0f},  {" 3", 12.0f}, {"3px", 12.0f}, {".5", 2.0f},
        {"1e3", 4.0f},  {"big", 11.0f}, {"nan", 11.0f}, {"inf", 11.0f}, {"-2", 11.0f}, {"0", 11.0f},
        {"0x10", 11.0f}, {"", 11.0f},    {".", 11.0f},  {"-", 11.0f},
        // Positive, but no size at all in float.
        {"0.00000000000000000000000000000000000000000000001", 11.0f},
    };
    text_label label;
    label.create(win.get_root_widget(), {0, 0, 200, 100});
    for (const case_& c : cases) {
        SCOPED_TRACE(std::string("size \"") + c.size + "\"");
        label.set_html_text(std::string("<font size=\"") + c.size + "\" face=\"Serif\">s</font>", false, false);
        ASSERT_EQ(label.get_runs().size(), 2u);
        EXPECT_FLOAT_EQ(label.get_runs().front().size, c.read);
        EXPECT_EQ(label.get_runs().front().family, "Serif");
    }

    // The size in force is the enclosing font's, not the label's.
    label.set_html_text("<font size=\"5\">a<font size=\"big\">b</font></font>", false, false);
    strings runs;
    for (const text_full_format& run : label.get_runs())
        runs.push_back(describe(run));
    EXPECT_EQ(runs, (strings{"0-2 20", "2-2"}));
}

TEST_F(MarkupTest, TheBaseFormatIsTheLabelFont)
{
    text_label label;
    label.get_theme().set_style_value("label_font_size", 20.0f);
    label.create(win.get_root_widget(), {0, 0, 200, 100});
    label.set_html_text("<p>a</p>", false, false);
    ASSERT_FALSE(label.get_runs().empty());
    EXPECT_FLOAT_EQ(label.get_runs().front().size, 20.0f);
    EXPECT_EQ(label.get_runs().front().family, "Tahoma");
}

}  // namespace
}  // namespace qvsdk::ui
