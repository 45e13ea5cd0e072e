// The installer's services from the Win32 layer under Wine: the popup menu
// picked or dismissed by a user on the X side, the clipboard read back by
// another program, the folder dialog answered or cancelled, and text
// hit-testing.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "qvsdk/ui/clipboard.h"
#include "qvsdk/ui/drawer.h"
#include "qvsdk/ui/file_browser.h"
#include "qvsdk/ui/mouse.h"
#include "qvsdk/ui/popup_menu.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/ui/windows/windows_platform.h"
#include "win32_test_support.h"

namespace {

using namespace qvsdk::ui;
using qvsdk::ivec4;

HWND HandleOf(window& w)
{
    return w.get_native_window().get_platform().handle();
}

// Steps taken while a modal system loop (a menu, a dialog) runs, at the ticks
// of a thread timer, which that loop dispatches: each tick asks the current
// step whether what it waits for is there (and then it acts), and goes on to
// the next one when it is. When they are not all done in time the test fails
// saying which step was waiting, and `give_up` ends the loop. A step starts
// its input without waiting for it: the loop is the one to read it.
class WhileOpen {
public:
    struct step {
        const char* awaiting;
        std::function<bool()> done;
    };

    WhileOpen(std::vector<step> steps, std::function<void()> give_up, unsigned limitMilliseconds = 30000)
        : steps(std::move(steps)), give_up(std::move(give_up)), deadline(GetTickCount64() + limitMilliseconds)
    {
        running = this;
        timer = SetTimer(nullptr, 0, 50, Tick);
    }
    ~WhileOpen()
    {
        KillTimer(nullptr, timer);
        running = nullptr;
    }
    WhileOpen(const WhileOpen&) = delete;
    WhileOpen& operator=(const WhileOpen&) = delete;

    bool Done() const { return next == steps.size(); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        WhileOpen* self = running;
        if (self == nullptr || self->Done())
            return;
        if (self->steps[self->next].done()) {
            ++self->next;
        } else if (GetTickCount64() > self->deadline) {
            ADD_FAILURE() << "not in time: " << self->steps[self->next].awaiting;
            self->next = self->steps.size();
            self->give_up();
        }
        if (self->Done())
            KillTimer(nullptr, self->timer);
    }

    static inline WhileOpen* running = nullptr;
    std::vector<step> steps;
    std::size_t next = 0;
    std::function<void()> give_up;
    ULONGLONG deadline;
    UINT_PTR timer = 0;
};

// Whether a window's picture has stayed the same for a moment (drawing
// reaches the screen a little after the paint), asked at each tick.
class Settled {
public:
    bool operator()(HWND window)
    {
        win32_test::Image shot = win32_test::CaptureClient(window);
        const ULONGLONG now = GetTickCount64();
        if (shot.width != last.width || shot.height != last.height || shot.rgba != last.rgba)
            since = now;
        last = std::move(shot);
        return last.width > 0 && now - since >= 300;
    }
    const win32_test::Image& Picture() const { return last; }

private:
    win32_test::Image last;
    ULONGLONG since = 0;
};

// The open popup menu's window.
HWND OpenMenuWindow()
{
    return FindWindowW(L"#32768", nullptr);
}

class Win32ServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!win32_test::HasDisplay())
            GTEST_SKIP() << "no X display for Wine windows";
        w.create("Services", {200, 150, 400, 300}, 0);
        w.show(true);
        win32_test::PumpUntil([&] { return IsWindowVisible(HandleOf(w)) != FALSE; });
    }

    window w;
};

TEST_F(Win32ServicesTest, APopupMenuAnswersTheItemClickedOrMinusOneWhenDismissed)
{
    popup_menu menu;
    menu.add_item(1, "Copy");
    menu.add_item(0, "Select All");

    struct gesture {
        const char* name;
        int item;  // the row clicked; -1 presses Escape
        int answer;
    };
    const gesture cases[] = {
        {"the first item", 0, 1},
        {"id 0 on the second row", 1, 0},
        {"escape", -1, -1},
    };
    for (const gesture& c : cases) {
        SCOPED_TRACE(c.name);
        HWND open = nullptr;
        Settled settled;
        WhileOpen user(
            {{"the menu shows",
              [&] {
                  open = OpenMenuWindow();
                  return open != nullptr && IsWindowVisible(open);
              }},
             {"the menu's picture settles", [&] { return settled(open); }},
             {"the input is started",
              [&] {
                  const win32_test::Image& shot = settled.Picture();
                  win32_test::Keep(shot, "popup_menu");
                  EXPECT_GE(shot.width, 40);
                  EXPECT_GE(shot.height, 2 * 14);
                  // Text pixels on both rows, against the menu's own background.
                  const std::uint32_t back = shot.At(2, shot.height / 2);
                  EXPECT_GT(win32_test::PixelsUnlike(shot, 0, 0, shot.width, shot.height / 2, back), 20);
                  EXPECT_GT(win32_test::PixelsUnlike(shot, 0, shot.height / 2, shot.width, shot.height, back), 20);
                  if (c.item < 0)
                      return win32_test::StartOnDisplay(win32_test::WhenViewable(open, "xdotool key Escape"));
                  // Rows of equal height, from the menu window's frame.
                  RECT frame{};
                  GetWindowRect(open, &frame);
                  const int row = (frame.bottom - frame.top) / 2;
                  const int x = frame.left + 20;
                  const int y = frame.top + row * c.item + row / 2;
                  return win32_test::StartOnDisplay(win32_test::WhenViewable(
                      open, "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
              }}},
            [] { EndMenu(); });
        // At a screen point over the window's client area.
        EXPECT_EQ(menu.show(w, {300, 250}, true), c.answer);
        EXPECT_TRUE(user.Done());
        win32_test::PumpPending();
    }
}

// A window wider than the work area is drawn at a lower resolution than the
// screen's; a screen position stays in the screen's units.
TEST_F(Win32ServicesTest, APopupMenuOfAFittedWindowOpensAtTheScreenPositionGiven)
{
    window wide;
    wide.create("Wide", {0, 0, 4000, 300}, 0);
    wide.show(true);
    ASSERT_LT(wide.get_dpi().x, qvsdk::ui::get_dpi().x);
    popup_menu menu;
    menu.add_item(1, "Copy");
    RECT opened{-1, -1, -1, -1};
    WhileOpen user({{"the menu shows",
                     [&] {
                         const HWND open = OpenMenuWindow();
                         if (open == nullptr || !IsWindowVisible(open))
                             return false;
                         GetWindowRect(open, &opened);
                         return win32_test::StartOnDisplay(win32_test::WhenViewable(open, "xdotool key Escape"));
                     }}},
                   [] { EndMenu(); });
    EXPECT_EQ(menu.show(wide, {300, 250}, true), -1);
    EXPECT_EQ(opened.left, MulDiv(300, qvsdk::ui::get_dpi().x, 96));
    EXPECT_EQ(opened.top, MulDiv(250, qvsdk::ui::get_dpi().y, 96));
}

TEST_F(Win32ServicesTest, AMenuWithoutItemsAnswersMinusOneAtOnce)
{
    popup_menu menu;
    EXPECT_EQ(menu.show(w, {300, 250}, true), -1);
    EXPECT_EQ(OpenMenuWindow() == nullptr || !IsWindowVisible(OpenMenuWindow()), true);
}

// Another process reads the clipboard as Unicode text.
std::wstring ClipboardSeenByAnotherProgram()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring out = std::wstring(temp) + L"qv_clipboard_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    std::wstring line = L"\"" QV_CLIPBOARD_READER L"\" \"" + out + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return L"(reader not started)";
    WaitForSingleObject(process.hProcess, 20000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    std::wstring text;
    if (FILE* f = _wfopen(out.c_str(), L"rb")) {
        wchar_t c;
        while (std::fread(&c, sizeof c, 1, f) == 1)
            text.push_back(c);
        std::fclose(f);
    }
    DeleteFileW(out.c_str());
    return text;
}

TEST_F(Win32ServicesTest, TextOnTheClipboardIsReadBackByAnotherProgram)
{
    clipboard::set("before");
    // A licence line with accents and a line break, as the licence page copies it.
    clipboard::set("Licence \xC3\xA9t\xC3\xA9\r\nGr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(ClipboardSeenByAnotherProgram(), L"Licence \x00e9t\x00e9\r\nGr\x00fc\x00df" L"e");
    clipboard::set("");
    EXPECT_EQ(ClipboardSeenByAnotherProgram(), L"");
}

TEST_F(Win32ServicesTest, TheFolderDialogReturnsTheFolderChosenAndNothingWhenCancelled)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring base = std::wstring(temp) + L"qv_folders_" + std::to_wstring(GetCurrentProcessId());
    const std::wstring target = base + L"\\Plug-ins";
    CreateDirectoryW(base.c_str(), nullptr);
    CreateDirectoryW(target.c_str(), nullptr);

    // The dialog by its title, once it shows; ended with its close box when
    // the steps do not happen in time.
    HWND dialog = nullptr;
    const auto shows = [&] {
        dialog = FindWindowW(nullptr, L"Select");
        return dialog != nullptr && IsWindowVisible(dialog);
    };
    const auto close = [&] { PostMessageW(dialog, WM_CLOSE, 0, 0); };
    const auto keys = [&](const std::string& input) {
        return win32_test::StartOnDisplay(win32_test::WhenViewable(dialog, input));
    };

    // Cancelled with Escape.
    {
        Settled settled;
        WhileOpen user({{"the dialog shows", shows},
                        {"the dialog's picture settles", [&] { return settled(dialog); }},
                        {"the input is started",
                         [&] {
                             win32_test::Keep(settled.Picture(), "folder_dialog");
                             EXPECT_GT(settled.Picture().width, 200);
                             return keys("xdotool key Escape");
                         }}},
                       close);
        EXPECT_TRUE(qvsdk::file_browser::folder_select_dialog(&w, "Select", qvsdk::file_path(base)).native().empty());
        EXPECT_TRUE(user.Done());
    }

    // The user types the folder's name in the dialog opened on its parent
    // and presses Return once the whole name is there.
    {
        WhileOpen user({{"the dialog shows", shows},
                        {"the name is typed", [&] { return keys("xdotool type --delay 50 'Plug-ins'"); }},
                        {"the whole name is in the field with the focus",
                         [&] {
                             wchar_t text[64] = {};
                             GetWindowTextW(GetFocus(), text, 64);
                             return std::wstring(text) == L"Plug-ins";
                         }},
                        {"Return is pressed", [&] { return keys("xdotool key Return"); }}},
                       close);
        const qvsdk::file_path chosen =
            qvsdk::file_browser::folder_select_dialog(nullptr, "Select", qvsdk::file_path(base));
        EXPECT_EQ(_wcsicmp(chosen.native().c_str(), target.c_str()), 0) << chosen.to_string();
        EXPECT_TRUE(user.Done());
    }

    RemoveDirectoryW(target.c_str());
    RemoveDirectoryW(base.c_str());
}

TEST_F(Win32ServicesTest, HitTestingThatTheSystemLacksGivesTheEmptyRectangle)
{
    drawer& d = *w.get_drawer();
    d.set_text_font("Tahoma", 12.0f, font_weight::normal, font_style::normal, false, draw_aliasing::aliased);
    const ivec4 r = d.get_string_rect("QV Pelorin", {3, 10}, {0, 0});
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (wine) {
        // Wine 8 answers E_NOTIMPL: nothing is made up in its place.
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.y, 0);
        EXPECT_EQ(r.width, 0);
        EXPECT_EQ(r.height, 0);
    } else {
        EXPECT_GT(r.x, 0);
        EXPECT_GT(r.width, 0);
        EXPECT_GT(r.height, 0);
    }
    const ivec4 empty = d.get_string_rect("QV Pelorin", {4, 4}, {0, 0});
    EXPECT_EQ(empty.width + empty.height + empty.x + empty.y, 0);
}

}  // namespace
