// The shipped plug-in's About box and error popup under Wine: the headless
// host's command-line program loads QVPelorin.aex and runs a script; the
// dialogs open as windows owned by the host's main window, which they disable,
// are photographed, and are closed from the display.

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

#include "qvsdk/ui/drawer.h"
#include "qvsdk/ui/window.h"
#include "win32_test_support.h"

namespace {

using win32_test::Near;
using win32_test::Rgb;

struct Found {
    const wchar_t* title;
    HWND window;
};

BOOL CALLBACK Match(HWND window, LPARAM data)
{
    Found& found = *reinterpret_cast<Found*>(data);
    wchar_t title[128] = {};
    GetWindowTextW(window, title, 128);
    if (IsWindowVisible(window) && std::wstring(title) == found.title) {
        found.window = window;
        return FALSE;
    }
    return TRUE;
}

std::string UnixPath(const std::string& windowsPath)
{
    using to_unix = char*(CDECL*)(const WCHAR*);
    const auto convert = reinterpret_cast<to_unix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    const std::wstring wide(windowsPath.begin(), windowsPath.end());
    char* converted = convert != nullptr ? convert(wide.c_str()) : nullptr;
    const std::string result = converted != nullptr ? converted : "";
    if (converted != nullptr)
        HeapFree(GetProcessHeap(), 0, converted);
    return result;
}

// The host program over the plug-in with a script, started from the X side
// (so that settings of the OpenCL runtime, which reads the Unix environment,
// reach it); it leaves its exit code in a file when it ends.
class HostRun {
public:
    explicit HostRun(const std::string& script, const std::string& settings = "")
    {
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        const std::string stem = std::string(folder) + "qv_plugin_windows_" + std::to_string(GetCurrentProcessId());
        scriptPath = stem + ".txt";
        codePath = stem + ".code";
        DeleteFileA(codePath.c_str());
        std::ofstream(scriptPath) << script;
        const std::string line = "Z:\\bin\\sh -c \"" + settings + " " + QV_WINE_RUNNER + " " + QV_HEADLESS_HOST +
                                 " " + QV_PLUGIN + " '" + UnixPath(scriptPath) + "' >/dev/null 2>&1; echo $? > '" +
                                 UnixPath(codePath) + "'\"";
        std::wstring wide(line.begin(), line.end());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        started = CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &process) != FALSE;
    }
    ~HostRun()
    {
        ExitCode();
        DeleteFileA(scriptPath.c_str());
        DeleteFileA(codePath.c_str());
    }

    HWND WaitForWindow(const wchar_t* title)
    {
        Found found{title, nullptr};
        win32_test::PumpUntil(
            [&] {
                EnumWindows(Match, reinterpret_cast<LPARAM>(&found));
                return found.window != nullptr;
            },
            120000);
        return found.window;
    }

    // -1 when the program did not end in time.
    int ExitCode()
    {
        int code = -1;
        win32_test::PumpUntil(
            [&] {
                std::ifstream file(codePath);
                return static_cast<bool>(file >> code);
            },
            60000);
        return code;
    }

    bool started = false;

private:
    std::string scriptPath;
    std::string codePath;
};

// The width and height of one line of Tahoma 11 as this layer measures
// them, from a window of the test's own (the width without the pixel the
// drawer adds).
qvsdk::_vec2<int> Measured(const std::string& text, qvsdk::ui::font_weight weight)
{
    using namespace qvsdk::ui;
    window measuring;
    measuring.create("Measuring", {0, 0, 100, 100}, 0);
    drawer& d = *measuring.get_drawer();
    d.set_text_font("Tahoma", 11.0f, weight, font_style::normal, false, draw_aliasing::antialiased);
    const qvsdk::_vec2<int> size = d.calc_text_size(text, {0, 0});
    return {size.x - 1, size.y - 1};
}

int MeasuredWidth(const std::string& text, qvsdk::ui::font_weight weight)
{
    return Measured(text, weight).x;
}

std::wstring Title(HWND window)
{
    wchar_t title[128] = {};
    GetWindowTextW(window, title, 128);
    return title;
}

class PluginWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!win32_test::HasDisplay())
            GTEST_SKIP() << "no X display for Wine windows";
    }
};

TEST_F(PluginWindowsTest, TheAboutBoxIsOwnedByTheHostsMainWindowAndClosesWithOk)
{
    // The pointer off the box, which shows its link without hover.
    win32_test::MoveTo(0, 0);
    HostRun host("global-setup\nabout\nglobal-setdown\n");
    ASSERT_TRUE(host.started);
    const HWND box = host.WaitForWindow(L"QV Pelorin");
    ASSERT_NE(box, nullptr);

    const HWND owner = GetWindow(box, GW_OWNER);
    EXPECT_EQ(Title(owner), L"Headless Host");
    EXPECT_FALSE(IsWindowEnabled(owner));

    const std::uint32_t back = Rgb(0.137f, 0.137f, 0.137f);
    const win32_test::Image shot = win32_test::CaptureWhen(box, [&](const win32_test::Image& i) {
        return Near(i.At(2, 2), back) && win32_test::PixelsUnlike(i, 0, 15, 160, 35, back) > 30;
    });
    win32_test::Keep(shot, "plugin_about_box");
    EXPECT_EQ(shot.width, 160);
    EXPECT_EQ(shot.height, 150);
    // Background where nothing is drawn; text in the title, link and notice
    // rows; the blue OK button.
    EXPECT_TRUE(Near(shot.At(2, 2), back)) << std::hex << shot.At(2, 2);
    EXPECT_TRUE(Near(shot.At(157, 147), back));
    EXPECT_EQ(win32_test::PixelsUnlike(shot, 0, 0, 160, 12, back), 0);
    EXPECT_TRUE(Near(shot.At(70, 118), Rgb(0.176f, 0.549f, 0.922f), 12)) << std::hex << shot.At(70, 118);
    // Each label's line whole and centred in its row in its colour, OK
    // centred in the button in white.
    using qvsdk::ui::font_weight;
    const std::uint32_t grey = Rgb(0.725f, 0.725f, 0.725f);
    const std::uint32_t blue = Rgb(0.176f, 0.549f, 0.922f);
    const struct {
        const char* name;
        const char* text;
        int top;
        std::uint32_t colour;
    } labels[] = {{"title", "QV Pelorin v1.0.0 (63)", 15, grey},
                  {"link", "www.quorvel.com", 50, blue},
                  {"notice", "\xC2\xA9 Quorvel Ltd.", 85, grey}};
    for (const auto& label : labels) {
        const RECT row{0, label.top, 160, label.top + 20};
        EXPECT_EQ(win32_test::TextMismatch(shot, row, back,
                                           {label.text, MeasuredWidth(label.text, font_weight::normal)}, {1, 1}),
                  "");
        EXPECT_EQ(win32_test::InkMismatch(shot, row, back, label.name, label.colour), "");
    }
    const RECT okButton{65, 115, 145, 135};
    EXPECT_EQ(win32_test::TextMismatch(shot, okButton, blue, {"OK", MeasuredWidth("OK", font_weight::bold)}, {1, 1, 700}),
              "");
    EXPECT_EQ(win32_test::FillMismatch(shot, okButton, "OK", blue), "");
    EXPECT_EQ(win32_test::InkMismatch(shot, okButton, blue, "OK", Rgb(1, 1, 1)), "");

    // The pointer on the link underlines it in its colour (the first move
    // in a window only enters it).
    POINT link{80, 60};
    ClientToScreen(box, &link);
    win32_test::MoveTo(link.x - 1, link.y);
    win32_test::MoveTo(link.x, link.y);
    std::vector<std::uint8_t> last;
    ULONGLONG same_since = 0;
    const win32_test::Image underlined = win32_test::CaptureWhen(box, [&](const win32_test::Image& i) {
        if (i.rgba != last)
            same_since = GetTickCount64();
        last = i.rgba;
        return i.rgba != shot.rgba && GetTickCount64() - same_since >= 300;
    });
    win32_test::Keep(underlined, "plugin_about_box_link_hovered");
    EXPECT_EQ(win32_test::UnderlineMismatch(shot, underlined, {0, 50, 160, 70}, back, blue), "");

    POINT ok{105, 125};
    ClientToScreen(box, &ok);
    win32_test::ClickAt(ok.x, ok.y);
    EXPECT_EQ(host.ExitCode(), 0);
}

TEST_F(PluginWindowsTest, AFailedSetupShowsTheErrorPopupOverTheHostsMainWindow)
{
    // Without a writable kernel cache the OpenCL runtime offers no device, and
    // the plug-in cannot set up.
    HostRun host("global-setup\nglobal-setdown\n", "POCL_CACHE_DIR=/dev/null/nowhere");
    ASSERT_TRUE(host.started);
    const HWND popup = host.WaitForWindow(L"QV Pelorin std::exception");
    ASSERT_NE(popup, nullptr);
    const HWND owner = GetWindow(popup, GW_OWNER);
    EXPECT_EQ(Title(owner), L"Headless Host");
    EXPECT_FALSE(IsWindowEnabled(owner));

    const win32_test::Image first = win32_test::CaptureWhen(popup, [](const win32_test::Image& i) {
        return win32_test::PixelsUnlike(i, 60, 0, i.width, i.height / 2, i.At(2, 2)) > 100;
    });
    const std::uint32_t back = first.At(2, 2);
    win32_test::Keep(first, "plugin_error_popup");
    // The theme's dark colour where nothing is drawn, the message's two
    // lines of text, the button.
    EXPECT_EQ(win32_test::FillMismatch(first, {0, first.height - 10, 100, first.height}, "the popup",
                                       Rgb(0.114f, 0.118f, 0.133f)),
              "");
    EXPECT_EQ(win32_test::PixelsUnlike(first, 0, 0, first.width, 8, back), 0);
    EXPECT_GT(win32_test::PixelsUnlike(first, 60, 0, first.width, first.height / 2, back), 100);
    EXPECT_GT(win32_test::PixelsUnlike(first, 0, first.height / 2, first.width, first.height, back), 100);
    // The message's first line whole, white and centred right of the image,
    // at the top of the message's box (the margin's width below the window's
    // top), then the reason below it (its words depend on the runtime); OK
    // in white in its button of the theme's colour.
    const std::vector<win32_test::InkLine> lines =
        win32_test::InkLines(first, 68, 0, first.width - 20, first.height - 60, back);
    // (Checked without stopping: Return below must still close the popup.)
    EXPECT_GE(lines.size(), 2u);
    const std::string heading = "QV Pelorin failed to initialize with error:";
    const qvsdk::_vec2<int> headingSize = Measured(heading, qvsdk::ui::font_weight::normal);
    const RECT headingBox{68, 20, first.width - 20, 20 + headingSize.y};
    EXPECT_EQ(win32_test::TextMismatch(first, headingBox, back, {heading, headingSize.x}, {1, 0}), "");
    EXPECT_EQ(win32_test::InkMismatch(first, headingBox, back, "the message", Rgb(1, 1, 1)), "");
    const int buttonTop = first.height - 20 - 30;
    const int buttonLeft = (first.width - 100) / 2;
    const std::uint32_t buttonColour = Rgb(0.173f, 0.176f, 0.192f);
    EXPECT_EQ(win32_test::TextMismatch(first, {buttonLeft, buttonTop, buttonLeft + 100, buttonTop + 30},
                                       buttonColour, {"OK", MeasuredWidth("OK", qvsdk::ui::font_weight::bold)},
                                       {1, 1, 700, 2}),
              "");
    const RECT face{buttonLeft + 2, buttonTop + 2, buttonLeft + 98, buttonTop + 28};
    EXPECT_EQ(win32_test::FillMismatch(first, face, "OK", buttonColour), "");
    EXPECT_EQ(win32_test::InkMismatch(first, face, buttonColour, "OK", Rgb(1, 1, 1)), "");

    win32_test::PressKeys("Return");
    // Global setup answered 512 after the popup; the program ended.
    EXPECT_NE(host.ExitCode(), -1);
}

}  // namespace
