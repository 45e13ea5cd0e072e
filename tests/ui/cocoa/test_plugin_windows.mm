// The plug-in's windows for real: the headless host, which makes the
// application object as a macOS host does, loads the plug-in and sends the
// commands; the error popup and the About box open on the test's display,
// are photographed and closed with the mouse through xdotool.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "cocoa_test_support.h"
#include "qvsdk/utils/macos/autorelease_pool.h"

namespace qvsdk::ui {
namespace {

using cocoa_test::background_command;
using cocoa_test::pixels_unlike;

std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string TestFile(const std::string& name)
{
    return std::string(QV_SCREENSHOT_DIR) + "/" + name;
}

// The rest of the first line of the file that starts with the prefix, once
// one does; empty, and a failure naming the line, when none came in time.
std::string WaitForLine(const std::string& path, const std::string& prefix, int timeout_ms)
{
    std::string rest;
    const bool found = cocoa_test::pump_until(
        [&] {
            std::istringstream lines(ReadText(path));
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind(prefix, 0) == 0) {
                    rest = line.substr(prefix.size());
                    return true;
                }
            }
            return false;
        },
        timeout_ms);
    if (!found)
        ADD_FAILURE() << "no line \"" << prefix << "\" in " << path << " within " << timeout_ms << " ms";
    return rest;
}

ivec4 ParseRect(const std::string& text)
{
    ivec4 r{0, 0, 0, 0};
    std::istringstream(text) >> r.x >> r.y >> r.width >> r.height;
    return r;
}

std::string ClickAt(int x, int y)
{
    return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
           " sleep 0.1 mousedown 1 sleep 0.1 mouseup 1";
}

class PluginWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_REQUIRE_DISPLAY();
        report = TestFile(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".report");
        output = report + ".out";
        std::remove(report.c_str());
    }

    // The headless host running a one-line script over a plug-in.
    std::string HostCommand(const std::string& environment, const std::string& plugin, const std::string& command)
    {
        const std::string script = report + ".script";
        std::ofstream(script) << command << "\n";
        return environment + " QV_TEST_DIALOG_REPORT='" + report + "' '" + QV_HEADLESS_HOST + "' '" + plugin + "' '" +
               script + "' >'" + output + "' 2>&1";
    }

    std::string report;
    std::string output;
    autorelease_pool pool;
};

TEST_F(PluginWindows, AFailingGlobalSetupShowsTheErrorPopupAndAnswers512)
{
    background_command host(HostCommand("QV_TEST_SPHERE='fail:no OpenCL device shares the context'",
                                        QV_COCOA_TEST_PLUGIN, "global-setup"));
    const std::string button = WaitForLine(report, "dialog button OK ", 20000);
    ASSERT_FALSE(button.empty()) << ReadText(output);
    EXPECT_EQ(WaitForLine(report, "dialog title ", 100), "QV Pelorin std::exception");
    EXPECT_EQ(WaitForLine(report, "dialog message ", 100),
              "QV Pelorin failed to initialize with error:\\n\\nno OpenCL device shares the context");
    // The X window carries the same title.
    background_command find("xdotool search --name '^QV Pelorin std::exception$' >'" + report + ".found'");
    EXPECT_EQ(find.wait(), 0);

    const ivec4 client = ParseRect(WaitForLine(report, "dialog window ", 100));
    const cocoa_test::picture shot = cocoa_test::screenshot(client, "plugin_error_popup");
    ASSERT_EQ(shot.width, client.width);
    ASSERT_EQ(shot.height, client.height);
    EXPECT_EQ(client.width, 360);
    // The popup's own background at its bottom-left corner, where nothing
    // is drawn, in the theme's colour; the message's lines whole, white and
    // centred right of the image, above the button.
    const vec4 background = cocoa_test::colour_at(shot, 3, shot.height - 3);
    EXPECT_EQ(pixels_unlike(shot, {0, shot.height - 10, 100, 10}, background, 2), 0);
    EXPECT_EQ(cocoa_test::fill_mismatch(shot, {0, shot.height - 10, 100, 10}, "the popup",
                                        {0.114f, 0.118f, 0.133f, 1.0f}),
              "");
    const ivec4 ok = ParseRect(button);
    const ivec4 ok_in_shot{ok.x - client.x, ok.y - client.y, ok.width, ok.height};
    const cocoa_test::text_style message_style{"Tahoma", 11.0f, 0, 1};
    EXPECT_TRUE(cocoa_test::shows_text(shot, {68, 10, 272, ok_in_shot.y - 15}, background,
                                       {"QV Pelorin failed to initialize with error:", "",
                                        "no OpenCL device shares the context"},
                                       message_style));
    EXPECT_EQ(cocoa_test::ink_mismatch(shot, {68, 10, 272, ok_in_shot.y - 15}, background, "the message",
                                       {1, 1, 1, 1}),
              "");
    // The message's box starts the margin (20) below the popup's top, and
    // the capitals of its first line start at that line box's top.
    const std::vector<cocoa_test::ink_line> message =
        cocoa_test::ink_lines(shot, {68, 10, 272, ok_in_shot.y - 15}, background);
    ASSERT_FALSE(message.empty());
    EXPECT_NEAR(message.front().top, 20, 1);
    // OK in bold and white, centred in the button (inside its border) of
    // the theme's colour.
    const ivec4 face{ok_in_shot.x + 2, ok_in_shot.y + 2, ok_in_shot.width - 4, ok_in_shot.height - 4};
    const vec4 button_colour{0.173f, 0.176f, 0.192f, 1.0f};
    EXPECT_TRUE(cocoa_test::shows_centred_caption(shot, face, button_colour, "OK", {"Tahoma", 11.0f, 2, 1}));
    EXPECT_EQ(cocoa_test::fill_mismatch(shot, face, "OK", button_colour), "");
    EXPECT_EQ(cocoa_test::ink_mismatch(shot, face, button_colour, "OK", {1, 1, 1, 1}), "");

    background_command click(ClickAt(ok.x + ok.width / 2, ok.y + ok.height / 2));
    EXPECT_EQ(click.wait(), 0);
    EXPECT_EQ(host.wait(), 0) << ReadText(output);
    EXPECT_NE(ReadText(output).find("global-setup: 512"), std::string::npos) << ReadText(output);
    EXPECT_EQ(WaitForLine(report, "dialog result ", 100), "1");
}

TEST_F(PluginWindows, AnErrorTooLongForTheScreenIsCutOnItAndLoggedWhole)
{
    // About twice what the screen holds.
    std::string words;
    for (int i = 0; i < 900; ++i)
        words += "word" + std::to_string(i) + " ";
    words += "last";
    background_command host(HostCommand("QV_TEST_SPHERE='fail:" + words + "'", QV_COCOA_TEST_PLUGIN, "global-setup"));
    const std::string button = WaitForLine(report, "dialog button OK ", 20000);
    ASSERT_FALSE(button.empty()) << ReadText(output);
    const ivec4 client = ParseRect(WaitForLine(report, "dialog window ", 100));
    const ivec4 ok = ParseRect(button);
    // The popup and its OK button on the 1280 by 1024 screen.
    EXPECT_GE(client.y, 0);
    EXPECT_LE(client.y + client.height, 1024);
    EXPECT_LE(client.x + client.width, 1280);
    EXPECT_LE(ok.y + ok.height, client.y + client.height);
    const std::string shown = WaitForLine(report, "dialog shown ", 100);
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6");
    const std::string message = WaitForLine(report, "dialog message ", 100);
    EXPECT_EQ(message.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0);
    EXPECT_LT(shown.size(), message.size() * 3 / 4);

    // Line after line of wrapped words fill the room above the button.
    const cocoa_test::picture shot = cocoa_test::screenshot(client, "plugin_error_popup_long");
    ASSERT_EQ(shot.height, client.height);
    const vec4 background = cocoa_test::colour_at(shot, 3, shot.height - 3);
    const std::vector<cocoa_test::ink_line> lines =
        cocoa_test::ink_lines(shot, {68, 0, 272, ok.y - client.y - 10}, background);
    const int line_height = cocoa_test::measured_line("word", {}).y;
    ASSERT_GT(lines.size(), 20u);
    EXPECT_NEAR(static_cast<int>(lines.size()), (ok.y - client.y - 60) / line_height, 2);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_GT(lines[i].Width(), 150) << "line " << i;
    EXPECT_NEAR(lines.back().bottom, ok.y - client.y - 20, line_height + 2);

    background_command click(ClickAt(ok.x + ok.width / 2, ok.y + ok.height / 2));
    EXPECT_EQ(click.wait(), 0);
    EXPECT_EQ(host.wait(), 0) << ReadText(output);
    EXPECT_EQ(WaitForLine(report, "dialog result ", 100), "1");
    // The log has every word.
    EXPECT_NE(ReadText(output).find(words), std::string::npos);
}

TEST_F(PluginWindows, ReturnAndEscapeAnswerTheErrorPopup)
{
    // The focused OK turns Return into its click; Escape ends the popup with 0.
    const struct {
        const char* key;
        const char* result;
    } keys[] = {{"Return", "1"}, {"Escape", "0"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        std::remove(report.c_str());
        background_command host(
            HostCommand("QV_TEST_SPHERE='fail:no device'", QV_COCOA_TEST_PLUGIN, "global-setup"), 60);
        const ivec4 client = ParseRect(WaitForLine(report, "dialog window ", 20000));
        ASSERT_GT(client.width, 0) << ReadText(output);
        // The keyboard follows the pointer: no window manager gives the focus.
        // GNUstep gives the popup the X input focus as it makes it key; the
        // key goes once the focus is on the popup or a window inside it.
        EXPECT_EQ(background_command("xdotool mousemove " + std::to_string(client.x + 20) + " " +
                                     std::to_string(client.y + 20))
                      .wait(),
                  0);
        EXPECT_TRUE(cocoa_test::check_until(
            "w=$(xdotool search --onlyvisible --name '^QV Pelorin std::exception$' | head -n 1) && "
            "f=$(xdotool getwindowfocus -f) && { [ \"$f\" = \"$w\" ] || "
            "xwininfo -tree -id \"$w\" | grep -q \"$(printf '0x%x ' \"$f\")\"; }",
            20000))
            << "the popup did not get the keyboard within 20 s";
        EXPECT_EQ(background_command(std::string("xdotool key ") + k.key).wait(), 0);
        EXPECT_EQ(host.wait(), 0) << ReadText(output);
        EXPECT_EQ(WaitForLine(report, "dialog result ", 100), k.result);
    }
}

TEST_F(PluginWindows, TheAboutCommandShowsTheBoxUntilOkIsClicked)
{
    // The pointer off the box, which shows its link without hover.
    ASSERT_EQ(background_command("xdotool mousemove 0 0").wait(), 0);
    // The shipped plug-in, loaded from its bundle; About follows global setup,
    // which makes the plug-in object and its renderer.
    background_command host(HostCommand("", QV_PLUGIN_BUNDLE, "global-setup\nabout\nglobal-setdown"), 300);
    const std::string found = report + ".geometry";
    ASSERT_TRUE(cocoa_test::check_until(
        "xdotool search --onlyvisible --name '^QV Pelorin$' getwindowgeometry --shell >'" + found + "'", 240000))
        << "the About box did not show within 240 s\n"
        << ReadText(output);
    int x = 0, y = 0, width = 0, height = 0;
    std::istringstream geometry(ReadText(found));
    for (std::string line; std::getline(geometry, line);) {
        std::sscanf(line.c_str(), "X=%d", &x);
        std::sscanf(line.c_str(), "Y=%d", &y);
        std::sscanf(line.c_str(), "WIDTH=%d", &width);
        std::sscanf(line.c_str(), "HEIGHT=%d", &height);
    }
    // The frame around the 160 by 150 content: a border of b at the sides
    // and below, the title bar above.
    const int b = (width - 160) / 2;
    const ivec4 client{x + b, y + height - 150 - b, 160, 150};
    const cocoa_test::picture shot = cocoa_test::screenshot(client, "plugin_about_box");
    ASSERT_EQ(shot.width, 160);
    ASSERT_EQ(shot.height, 150);
    // The box's dark panel above the title; each label's line whole and
    // centred in its label in its colour, and OK centred in its blue button
    // in white.
    const vec4 panel{0.137f, 0.137f, 0.137f, 1.0f};
    const vec4 grey{0.725f, 0.725f, 0.725f, 1.0f};
    const vec4 blue{0.176f, 0.549f, 0.922f, 1.0f};
    EXPECT_EQ(pixels_unlike(shot, {5, 2, 150, 10}, panel, 2), 0);
    const cocoa_test::text_style label{"Tahoma", 11.0f, 0, 1};
    const struct {
        const char* name;
        ivec4 rect;
        std::string text;
        vec4 colour;
    } labels[] = {
        {"title", {0, 15, 160, 20}, "QV Pelorin v1.0.0 (63)", grey},
        {"link", {0, 50, 160, 20}, "www.quorvel.com", blue},
        {"notice", {0, 85, 160, 20}, "\xC2\xA9 Quorvel Ltd.", grey},
    };
    for (const auto& l : labels) {
        EXPECT_TRUE(cocoa_test::shows_centred_caption(shot, l.rect, panel, l.text, label)) << l.name;
        EXPECT_EQ(cocoa_test::ink_mismatch(shot, l.rect, panel, l.name, l.colour), "");
    }
    const ivec4 ok{65, 115, 80, 20};
    EXPECT_TRUE(cocoa_test::shows_centred_caption(shot, ok, blue, "OK", {"Tahoma", 11.0f, 2, 1}));
    EXPECT_EQ(cocoa_test::fill_mismatch(shot, ok, "OK", blue), "");
    EXPECT_EQ(cocoa_test::ink_mismatch(shot, ok, blue, "OK", {1, 1, 1, 1}), "");

    // The pointer on the link underlines it in its colour.
    const std::string hovered = cocoa_test::screenshot_path("plugin_about_box_link_hovered");
    background_command hover("xdotool mousemove " + std::to_string(client.x + 80) + " " +
                             std::to_string(client.y + 60) + " && " +
                             cocoa_test::settled_screen_command(client, cocoa_test::screenshot_path("plugin_about_box"),
                                                                hovered, 10));
    EXPECT_EQ(hover.wait(), 0);
    const cocoa_test::picture underlined = cocoa_test::picture_file(hovered);
    EXPECT_EQ(cocoa_test::underline_mismatch(shot, underlined, labels[1].rect, panel, blue), "");

    // OK sits at (65, 115), 80 by 20.
    background_command click(ClickAt(client.x + 105, client.y + 125));
    EXPECT_EQ(click.wait(), 0);
    EXPECT_EQ(host.wait(), 0) << ReadText(output);
    EXPECT_NE(ReadText(output).find("about: 0"), std::string::npos) << ReadText(output);
    // Made, centred and shown from a host command, outside any run loop,
    // without GNUstep complaining of a missing autorelease pool.
    EXPECT_EQ(ReadText(output).find("autorelease called without pool"), std::string::npos) << ReadText(output);
}

// Without a display the host makes no application object, and the plug-in
// writes the error to the log instead of waiting for a window nobody sees.
TEST(PluginWithoutDisplay, AFailingGlobalSetupWritesTheErrorToTheLog)
{
    autorelease_pool pool;
    const std::string output = TestFile("PluginWithoutDisplay.out");
    const std::string script = TestFile("PluginWithoutDisplay.script");
    std::ofstream(script) << "global-setup\n";
    background_command host("env -u DISPLAY QV_TEST_SPHERE='fail:no OpenCL device shares the context' '" +
                            std::string(QV_HEADLESS_HOST) + "' '" + QV_COCOA_TEST_PLUGIN + "' '" + script + "' >'" +
                            output + "' 2>&1");
    EXPECT_EQ(host.wait(), 0) << ReadText(output);
    const std::string log = ReadText(output);
    EXPECT_NE(log.find("global-setup: 512"), std::string::npos) << log;
    EXPECT_NE(log.find("QV Pelorin std::exception\n"), std::string::npos) << log;
    EXPECT_NE(log.find("QV Pelorin failed to initialize with error:\n\nno OpenCL device shares the context"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace qvsdk::ui
