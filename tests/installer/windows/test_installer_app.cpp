// The Windows installer for real under Wine: started plainly, it starts its
// elevated copy, whose window is driven with xdotool through every page and
// installs the plug-in into the versions found in the registry. Each page is
// kept as a picture under the build tree. Skips without a display.

#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "page_words.h"
#include "tests/installer/page_colours.h"
#include "win32_test_support.h"
#include "windows_scratch.h"

namespace installer {
namespace {

using win32_test::Image;

const wchar_t window_title[] = L"QV Pelorin for After Effects Installer";
const wchar_t versions_key[] = L"SOFTWARE\\Adobe\\After Effects";

// The installer's colours (its theme) as the screen shows them.
const std::uint32_t header_colour = win32_test::Rgb(0.071f, 0.071f, 0.071f);
const std::uint32_t green = win32_test::Rgb(0.114f, 0.725f, 0.329f);

// Versions of After Effects in the registry, each with its plug-in folder
// value; removed at the end.
class registered_versions {
public:
    // Two versions, each with a plug-in folder of its own inside root.
    explicit registered_versions(const std::wstring& root)
    {
        for (const wchar_t* version : {L"13.5", L"14.0"}) {
            const std::wstring folder = root + L"\\AE " + version;
            CreateDirectoryW(folder.c_str(), nullptr);
            folders.push_back(folder + L"\\Plug-ins");
            CreateDirectoryW(folders.back().c_str(), nullptr);
            add(version, folders.back());
        }
    }
    registered_versions() = default;
    registered_versions(const registered_versions&) = delete;
    registered_versions& operator=(const registered_versions&) = delete;
    ~registered_versions()
    {
        for (const std::wstring& path : subkeys) {
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
        }
    }

    // A version whose value is the text as it is.
    void add(const std::wstring& version, const std::wstring& text)
    {
        HKEY key = nullptr;
        const std::wstring path = std::wstring(versions_key) + L"\\" + version;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) == ERROR_SUCCESS) {
            RegSetValueExW(key, L"PluginInstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
        subkeys.push_back(path);
    }

    std::vector<std::wstring> folders;

private:
    std::vector<std::wstring> subkeys;
};

// The top-level windows with the title, of one process or of any (id 0).
std::vector<HWND> windows_titled(const wchar_t* title, DWORD process = 0)
{
    struct search {
        const wchar_t* title;
        DWORD process;
        std::vector<HWND> found;
    } s{title, process, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* wanted = reinterpret_cast<search*>(data);
            wchar_t text[128] = {};
            GetWindowTextW(window, text, 128);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (std::wstring(text) == wanted->title && (wanted->process == 0 || owner == wanted->process))
                wanted->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

int processes_named(const wchar_t* name)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szExeFile, name) == 0)
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}

void end_processes_named(const wchar_t* name)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szExeFile, name) != 0)
            continue;
        if (const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
            TerminateProcess(process, 1);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
    }
    CloseHandle(snapshot);
}

// A picture of the installer's client area, read in the window's units: the
// window is 1024 units wide at whatever resolution it is drawn.
struct page_picture {
    Image image;

    double scale() const { return image.width / 1024.0; }
    int px(int units) const { return static_cast<int>(units * scale()); }
    std::uint32_t at(int x, int y) const { return image.At(px(x), px(y)); }
    // Pixels unlike the colour in a rectangle given in units.
    int unlike(int left, int top, int right, int bottom, std::uint32_t colour, int tolerance) const
    {
        return win32_test::PixelsUnlike(image, px(left), px(top), px(right), px(bottom), colour, tolerance);
    }
};

// Pixels of text or drawing in the content area: brighter than anything of
// the background picture there.
int bright_pixels(const page_picture& page, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = page.px(top); y < page.px(bottom) && y < page.image.height; ++y) {
        for (int x = page.px(left); x < page.px(right) && x < page.image.width; ++x) {
            const std::uint32_t c = page.image.At(x, y);
            if (((c >> 16) & 0xff) > 0x70 || ((c >> 8) & 0xff) > 0x70 || (c & 0xff) > 0x70)
                ++count;
        }
    }
    // In 96-dpi pixels, whatever the resolution.
    return static_cast<int>(count / (page.scale() * page.scale()));
}

bool has_content(const page_picture& page)
{
    return bright_pixels(page, 450, 64, 1024, 560) > 400;
}

bool shows_header(const page_picture& page)
{
    return page.image.width > 700 && win32_test::Near(page.at(500, 30), header_colour, 4);
}

// The footer sentence shows on the welcome page alone.
int footer_text_pixels(const page_picture& page)
{
    return page.unlike(28, 562, 170, 608, header_colour, 30);
}

// FINISH or NEXT enabled: the green button.
bool next_is_green(const page_picture& page)
{
    return win32_test::Near(page.at(830, 585), green, 10);
}

// The pixels of a picture of a client area, in its units.
auto units_of(const page_picture& page)
{
    return [&page](int x, int y) { return ink_colour::FromPacked(page.at(x, y)); };
}

auto pixels_of(const Image& image)
{
    return [&image](int x, int y) { return ink_colour::FromPacked(image.At(x, y)); };
}

// What every page shows: the window's proportions, the header's colour where
// nothing is drawn on it, text in the content area.
void check_page(const page_picture& page, const std::string& name)
{
    SCOPED_TRACE(name + ": " + win32_test::Keep(page.image, name));
    EXPECT_NEAR(page.image.width * 610 / 1024, page.image.height, 1);
    EXPECT_EQ(page.unlike(300, 2, 700, 62, header_colour, 4), 0);
    EXPECT_TRUE(has_content(page));
}

// The words of the installing page's title and status lines, read as the
// user reads them (at 96 dots per inch, where the page is drawn unscaled):
// the labels' left edge is the page's, 520 units in.
void expect_words(const page_picture& page, const std::string& text, testing::label_look look)
{
    const int width = look == testing::label_look::title ? 434 : 424;
    EXPECT_TRUE(testing::shows(page.image, testing::drawn_words(text, look, width), 520, 64, 560))
        << "the page does not read \"" << text << "\"";
}

void expect_no_words(const page_picture& page, const std::string& text, testing::label_look look)
{
    const int width = look == testing::label_look::title ? 434 : 424;
    EXPECT_FALSE(testing::shows(page.image, testing::drawn_words(text, look, width), 520, 64, 560))
        << "the page reads \"" << text << "\"";
}

const std::string product_title = "QV Pelorin for After Effects Installer";
const std::string partial_install = "Some components of QV Pelorin not correctly installed.";

// The unix folder that the held-writes library watches (see held_writes.c),
// as a Windows path; empty when the test run sets none.
std::wstring held_writes_folder()
{
    const char* folder = std::getenv("QV_HELD_WRITES");
    if (folder == nullptr || *folder == '\0')
        return std::wstring();
    std::wstring path = L"Z:";
    for (const char* c = folder; *c != '\0'; ++c)
        path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return path;
}

// While it lives, the installer's write of the plug-in waits, as on a slow
// disk; release() lets it go on.
class held_writes {
public:
    held_writes() : folder(held_writes_folder())
    {
        if (folder.empty())
            return;
        CreateDirectoryW(folder.c_str(), nullptr);
        DeleteFileW((folder + L"\\waiting").c_str());
        DeleteFileW((folder + L"\\gave_up").c_str());
        testing::write_bytes(folder + L"\\hold", {1});
    }
    ~held_writes() { release(); }
    held_writes(const held_writes&) = delete;
    held_writes& operator=(const held_writes&) = delete;

    bool available() const { return !folder.empty() && testing::exists(folder + L"\\hold"); }
    // A write is waiting.
    bool waiting() const { return testing::exists(folder + L"\\waiting"); }
    // A write held past the library's limit has failed and left a note
    // saying so.
    void release()
    {
        if (folder.empty())
            return;
        DeleteFileW((folder + L"\\hold").c_str());
        const std::vector<std::uint8_t> note = testing::read_bytes(folder + L"\\gave_up");
        if (!note.empty()) {
            ADD_FAILURE() << std::string(note.begin(), note.end());
            DeleteFileW((folder + L"\\gave_up").c_str());
        }
    }

private:
    std::wstring folder;
};

class InstallerApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!win32_test::HasDisplay())
            GTEST_SKIP() << "no display: the installer's window runs under Xvfb only";
    }

    // Copies still running after a failure, found or not, are ended, so that
    // nothing waits on them.
    void TearDown() override
    {
        for (const HANDLE process : processes)
            CloseHandle(process);
        end_processes_named(L"QVPelorinInstaller.exe");
    }

    // Starts the installer plainly in the folder, as a user would; it starts
    // its elevated copy and ends with 0. Returns the copy's process id once
    // it has a window with the title, which is then in `window`.
    DWORD start(const std::wstring& folder, const wchar_t* title = window_title)
    {
        const std::vector<HWND> before = windows_titled(title);
        std::wstring line = L"\"" + std::wstring(QV_INSTALLER_EXE) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION first{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                            &first)) {
            ADD_FAILURE() << "the installer did not start";
            return 0;
        }
        CloseHandle(first.hThread);
        EXPECT_EQ(WaitForSingleObject(first.hProcess, 30000), WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeProcess(first.hProcess, &code);
        CloseHandle(first.hProcess);
        EXPECT_EQ(code, 0u);

        HWND found = nullptr;
        win32_test::PumpUntil(
            [&] {
                for (const HWND candidate : windows_titled(title)) {
                    if (std::find(before.begin(), before.end(), candidate) == before.end())
                        found = candidate;
                }
                return found != nullptr;
            },
            30000);
        if (found == nullptr) {
            ADD_FAILURE() << "no new window of the installer";
            return 0;
        }
        DWORD id = 0;
        GetWindowThreadProcessId(found, &id);
        const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
        if (process != nullptr)
            processes.push_back(process);
        window = found;
        return id;
    }

    // A click at a point of the window's client area given in its units.
    void click(int x, int y)
    {
        RECT client{};
        GetClientRect(window, &client);
        const double scale = client.right / 1024.0;
        POINT p{static_cast<LONG>(x * scale), static_cast<LONG>(y * scale)};
        ClientToScreen(window, &p);
        win32_test::ClickAt(p.x, p.y);
    }

    page_picture capture_when(const std::function<bool(const page_picture&)>& ready, unsigned timeout = 10000)
    {
        page_picture page;
        page.image = win32_test::CaptureWhen(
            window,
            [&](const Image& i) {
                page.image = i;
                return ready(page);
            },
            timeout);
        return page;
    }

    // Once the picture is ready and has stayed the same for half a second:
    // parts of a page or dialog are drawn after others.
    page_picture capture_settled(const std::function<bool(const page_picture&)>& ready, unsigned timeout = 10000)
    {
        Image previous;
        ULONGLONG same_since = 0;
        return capture_when(
            [&](const page_picture& p) {
                if (p.image.rgba != previous.rgba)
                    same_since = GetTickCount64();
                previous = p.image;
                return ready(p) && GetTickCount64() - same_since >= 500;
            },
            timeout);
    }

    // The installing page once NEXT reads FINISH (enabled: full green again)
    // and the summary, drawn after the buttons change, is there.
    page_picture capture_finished_install()
    {
        return capture_settled([](const page_picture& p) { return next_is_green(p) && has_content(p); }, 30000);
    }

    // A dialog in `window` once shown and drawn.
    page_picture capture_shown_dialog()
    {
        win32_test::PumpUntil([&] { return IsWindowVisible(window) != FALSE; }, 10000);
        return capture_settled([](const page_picture&) { return true; });
    }

    // Starts the installer in the folder and waits for its welcome page; the
    // process id of its window, 0 when it has none.
    DWORD start_on_welcome(const std::wstring& folder)
    {
        const DWORD id = start(folder);
        if (id == 0 || !win32_test::PumpUntil([&] { return IsWindowVisible(window) != FALSE; }, 15000))
            return 0;
        // The first start of the drawing libraries in a fresh prefix is slow.
        welcome = capture_when(
            [](const page_picture& p) { return shows_header(p) && footer_text_pixels(p) > 50 && has_content(p); },
            30000);
        return id;
    }

    // I AGREE, then INSTALL once the versions page shows.
    void agree_and_install()
    {
        click(899, 585);
        capture_when(
            [](const page_picture& p) { return shows_header(p) && footer_text_pixels(p) == 0 && has_content(p); });
        click(899, 585);
    }

    // FINISH ends the program.
    void finish()
    {
        click(899, 585);
        EXPECT_EQ(WaitForSingleObject(process(), 15000), WAIT_OBJECT_0);
    }

    // The process of the last window started.
    HANDLE process() const { return processes.empty() ? nullptr : processes.back(); }

    HWND window = nullptr;
    page_picture welcome;
    std::vector<HANDLE> processes;
};

TEST_F(InstallerApp, ElevatesOnceThenInstallsThroughEveryPage)
{
    if (win32_test::ExpectedDpi() != 96)
        GTEST_SKIP() << "runs at 96 dots per inch";
    ASSERT_TRUE(windows_titled(window_title).empty()) << "an installer is running already";
    const std::wstring root = testing::fresh_folder(L"installer_app");
    registered_versions versions(root);

    // Started plainly, the installer starts its elevated copy and ends; the
    // copy's window is made hidden, then centred and shown by its modal loop.
    // The pointer is off it, so that no button shows its hover.
    win32_test::MoveTo(0, 0);
    const DWORD elevated = start_on_welcome(root);
    ASSERT_NE(elevated, 0u);
    // The copy runs the window and starts no other copy.
    EXPECT_EQ(windows_titled(window_title).size(), 1u);
    EXPECT_EQ(processes_named(L"QVPelorinInstaller.exe"), 1);

    check_page(welcome, "installer_windows_welcome");
    EXPECT_EQ(welcome.image.width, 1024);
    EXPECT_EQ(welcome.image.height, 610);
    EXPECT_GT(footer_text_pixels(welcome), 50);
    // Its texts and buttons in their colours, once all is drawn.
    EXPECT_EQ(testing::welcome_page_colour_mismatch(units_of(capture_settled([](const page_picture&) { return true; }))),
              "");

    // The footer link opens the licence; BACK returns to the welcome page.
    click(230, 584);
    const page_picture license =
        capture_when([](const page_picture& p) { return shows_header(p) && footer_text_pixels(p) == 0; });
    check_page(license, "installer_windows_license");
    EXPECT_EQ(footer_text_pixels(license), 0);
    click(699, 585);
    ASSERT_GT(footer_text_pixels(
                  capture_when([](const page_picture& p) { return shows_header(p) && footer_text_pixels(p) > 50; })),
              50);

    // I AGREE: the versions page, with a row per version found.
    click(899, 585);
    const page_picture versions_page = capture_when([&](const page_picture& p) {
        return shows_header(p) && footer_text_pixels(p) == 0 && p.image.rgba != license.image.rgba;
    });
    check_page(versions_page, "installer_windows_versions");
    EXPECT_EQ(footer_text_pixels(versions_page), 0);

    // INSTALL: the installing page, until NEXT reads FINISH.
    click(899, 585);
    const page_picture installed = capture_finished_install();
    check_page(installed, "installer_windows_installing");
    EXPECT_TRUE(next_is_green(installed));
    expect_words(installed, "Mission Success!", testing::label_look::title);
    expect_words(installed, "QV Pelorin successfully installed.", testing::label_look::intro);

    const std::vector<std::uint8_t> plugin = testing::built_plugin();
    for (const std::wstring& folder : versions.folders)
        EXPECT_TRUE(testing::read_bytes(folder + L"\\Quorvel\\QVPelorin.aex") == plugin);
    finish();
}

// The shared data folder of the prefix, C:\ProgramData\Quorvel, put aside
// while this lives, so that a test sees whether the installer makes it; made
// unmakeable by a file in its place when blocked. What was there is put back
// at the end.
class data_folder_aside {
public:
    explicit data_folder_aside(bool blocked)
    {
        wchar_t common[MAX_PATH] = {};
        GetEnvironmentVariableW(L"ProgramData", common, MAX_PATH);
        folder = std::wstring(common) + L"\\Quorvel";
        aside = folder + L".aside";
        moved = MoveFileW(folder.c_str(), aside.c_str()) != FALSE;
        if (blocked)
            testing::write_bytes(folder, {1});
    }
    ~data_folder_aside()
    {
        DeleteFileW(folder.c_str());
        RemoveDirectoryW(folder.c_str());
        if (moved)
            MoveFileW(aside.c_str(), folder.c_str());
    }
    data_folder_aside(const data_folder_aside&) = delete;
    data_folder_aside& operator=(const data_folder_aside&) = delete;

    std::wstring folder;

private:
    std::wstring aside;
    bool moved = false;
};

// Each failure ends with its dialog; after NO the last page says that not
// everything was installed, never that the install succeeded, and the bar
// shows what was installed. A version whose plug-in folder value is "." or
// empty fails with 40 (nothing is written in the installer's current
// folder); a shared data folder that cannot be made fails with 220, the
// plug-ins being installed.
TEST_F(InstallerApp, AFailureIsReportedAndTheLastPageSaysNotEverythingWasInstalled)
{
    if (win32_test::ExpectedDpi() != 96)
        GTEST_SKIP() << "runs at 96 dots per inch";
    enum class failure { relative_folder, empty_folder, data_folder };
    struct scenario {
        const char* name;
        failure kind;
        int installed;
    };
    for (const scenario& sc : {scenario{"relative_folder", failure::relative_folder, 1},
                               scenario{"empty_folder", failure::empty_folder, 1},
                               scenario{"data_folder", failure::data_folder, 2}}) {
        SCOPED_TRACE(sc.name);
        const std::wstring root = testing::fresh_folder(L"installer_app_failed");
        registered_versions versions(root);
        std::unique_ptr<data_folder_aside> blocked;
        if (sc.kind == failure::relative_folder)
            versions.add(L"13.5", L".");
        else if (sc.kind == failure::empty_folder)
            versions.add(L"13.5", L"");
        else
            blocked = std::make_unique<data_folder_aside>(true);
        const DWORD elevated = start_on_welcome(root);
        ASSERT_NE(elevated, 0u);
        agree_and_install();

        // The failure dialog over the window; NO (Escape) ends the run.
        std::vector<HWND> dialogs;
        ASSERT_TRUE(win32_test::PumpUntil(
            [&] { return !(dialogs = windows_titled(L"Failed to install", elevated)).empty(); }, 30000));
        const HWND main_window = window;
        window = dialogs.front();
        win32_test::Keep(capture_shown_dialog().image, std::string("installer_windows_") + sc.name + "_popup");
        // Under Wine the dialog's first paint may be lost under its owner's:
        // the picture after a repaint shows its message.
        InvalidateRect(window, nullptr, TRUE);
        const Image question = capture_shown_dialog().image;
        win32_test::Keep(question, std::string("installer_windows_") + sc.name + "_popup_repainted");
        // Its message and buttons in their colours.
        EXPECT_EQ(testing::question_colour_mismatch(pixels_of(question), question.height, 40), "");
        win32_test::PressKeys("Escape");
        ASSERT_TRUE(
            win32_test::PumpUntil([&] { return windows_titled(L"Failed to install", elevated).empty(); }, 10000));
        window = main_window;

        const page_picture last = capture_finished_install();
        check_page(last, std::string("installer_windows_") + sc.name);
        expect_words(last, partial_install, testing::label_look::intro);
        expect_words(last, product_title, testing::label_look::title);
        expect_no_words(last, "Mission Success!", testing::label_look::title);
        // The bar holds what was installed: full at its left end, green to
        // the installed share of the steps, each version and the shared data
        // folder a step when it could not be made.
        EXPECT_GT(win32_test::PixelsUnlike(last.image, last.px(525), last.px(300), last.px(560), last.px(312),
                                           header_colour, 60),
                  100);
        EXPECT_GT(last.unlike(905, 300, 940, 312, green, 60), 400) << "the bar is green to its right end";
        const int steps = sc.kind == failure::data_folder ? 3 : 2;
        int green_end = 520;
        for (int x = 520; x < 950; ++x) {
            if (((last.at(x, 306) >> 8) & 0xff) > 80)
                green_end = x;
        }
        EXPECT_NEAR(green_end, 520 + 424 * sc.installed / steps, 8) << "the bar's green ends elsewhere";
        // The shared data folder's line, crossed out, below the versions'.
        const std::string data_line = "QV Pelorin shared data folder not made.";
        if (sc.kind == failure::data_folder)
            expect_words(last, data_line, testing::label_look::result_line);
        else
            expect_no_words(last, data_line, testing::label_look::result_line);

        EXPECT_FALSE(testing::exists(root + L"\\Quorvel"));
        EXPECT_EQ(testing::exists(versions.folders[0] + L"\\Quorvel"), sc.installed == 2);
        EXPECT_TRUE(testing::read_bytes(versions.folders[1] + L"\\Quorvel\\QVPelorin.aex") == testing::built_plugin());
        if (blocked) {
            EXPECT_FALSE(testing::is_folder(blocked->folder));
        }
        finish();
    }
}

// CANCEL while a version is written (the write held as on a slow disk):
// after YES the page says the install is stopping. Stopped during the first
// of four versions, that one is finished, no other is begun, nor the shared
// data folder, and the last page says so; stopped during the only version,
// nothing was left to stop: the version and the shared data folder are made
// and the last page is the success page.
TEST_F(InstallerApp, CancelDuringAnInstallStopsAfterTheCurrentFolder)
{
    if (win32_test::ExpectedDpi() != 96)
        GTEST_SKIP() << "runs at 96 dots per inch";
    struct scenario {
        const char* name;
        std::vector<const wchar_t*> versions;
        const char* status;
        const char* title;
    };
    for (const scenario& sc :
         {scenario{"first_of_four", {L"13.5", L"13.8", L"14.0", L"15.0"},
                   "The installation was stopped. 1 of 4 installed.", "QV Pelorin for After Effects Installer"},
          scenario{"only_version", {L"14.0"}, "QV Pelorin successfully installed.", "Mission Success!"}}) {
        SCOPED_TRACE(sc.name);
        held_writes held;
        if (!held.available())
            GTEST_SKIP() << "no held-writes library in this run (QV_HELD_WRITES)";
        const data_folder_aside data_folder(false);
        const std::wstring root = testing::fresh_folder(L"installer_app_cancel");
        // Written in slot order, the order of the list.
        registered_versions versions;
        for (const wchar_t* version : sc.versions) {
            const std::wstring folder = root + L"\\AE " + version;
            CreateDirectoryW(folder.c_str(), nullptr);
            versions.folders.push_back(folder + L"\\Plug-ins");
            CreateDirectoryW(versions.folders.back().c_str(), nullptr);
            versions.add(version, versions.folders.back());
        }
        ASSERT_NE(start_on_welcome(root), 0u);
        const DWORD elevated = GetProcessId(process());
        agree_and_install();
        ASSERT_TRUE(win32_test::PumpUntil([&] { return held.waiting(); }, 30000)) << "no write of the plug-in began";

        click(504 + 55, 585);
        std::vector<HWND> dialogs;
        ASSERT_TRUE(win32_test::PumpUntil(
            [&] { return !(dialogs = windows_titled(L"Exit Installer", elevated)).empty(); }, 10000));
        win32_test::PressKeys("Return");
        ASSERT_TRUE(win32_test::PumpUntil([&] { return windows_titled(L"Exit Installer", elevated).empty(); }, 10000));
        const std::string stopping = "Stopping the installation after the current folder, please wait...";
        const page_picture asked = capture_settled([&](const page_picture& p) { return has_content(p); });
        check_page(asked, std::string("installer_windows_stopping_") + sc.name);
        expect_words(asked, stopping, testing::label_look::intro);
        EXPECT_TRUE(IsWindowVisible(window));

        held.release();
        const page_picture last = capture_finished_install();
        check_page(last, std::string("installer_windows_stopped_") + sc.name);
        expect_words(last, sc.status, testing::label_look::intro);
        expect_words(last, sc.title, testing::label_look::title);
        EXPECT_TRUE(testing::read_bytes(versions.folders[0] + L"\\Quorvel\\QVPelorin.aex") == testing::built_plugin());
        for (std::size_t i = 1; i < versions.folders.size(); ++i)
            EXPECT_FALSE(testing::exists(versions.folders[i] + L"\\Quorvel")) << i;
        EXPECT_EQ(testing::is_folder(data_folder.folder), versions.folders.size() == 1);
        finish();
    }
}

// CANCEL or the close box while a version is written, and the question left
// open while the install ends: the question goes, and the page says how the
// install ended. A success shows its page, which stays until FINISH; a
// failure (a version whose folder value is ".", 40) asks its own question
// alone, and after NO the page says not everything was installed.
TEST_F(InstallerApp, AnOpenExitQuestionGivesWayWhenTheInstallEnds)
{
    if (win32_test::ExpectedDpi() != 96)
        GTEST_SKIP() << "runs at 96 dots per inch";
    struct scenario {
        const char* name;
        bool close_box;
        bool fails;
    };
    for (const scenario& sc : {scenario{"cancel_success", false, false}, scenario{"close_box_failure", true, true}}) {
        SCOPED_TRACE(sc.name);
        held_writes held;
        if (!held.available())
            GTEST_SKIP() << "no held-writes library in this run (QV_HELD_WRITES)";
        const std::wstring root = testing::fresh_folder(L"installer_app_question");
        registered_versions versions(root);
        if (sc.fails)
            versions.add(L"13.8", L".");
        const DWORD elevated = start_on_welcome(root);
        ASSERT_NE(elevated, 0u);
        agree_and_install();
        ASSERT_TRUE(win32_test::PumpUntil([&] { return held.waiting(); }, 30000)) << "no write of the plug-in began";

        if (sc.close_box) {
            // At the right end of the caption, just above the client area.
            RECT client{};
            GetClientRect(window, &client);
            POINT corner{client.right, 0};
            ClientToScreen(window, &corner);
            win32_test::ClickAt(corner.x - GetSystemMetrics(SM_CXSIZE) / 2 - 2,
                                corner.y - GetSystemMetrics(SM_CYCAPTION) / 2);
        } else {
            click(504 + 55, 585);
        }
        const auto shown = [&](const wchar_t* title) {
            int n = 0;
            for (const HWND w : windows_titled(title, elevated))
                n += IsWindowVisible(w) ? 1 : 0;
            return n;
        };
        ASSERT_TRUE(win32_test::PumpUntil([&] { return shown(L"Exit Installer") == 1; }, 10000));
        held.release();

        if (sc.fails) {
            ASSERT_TRUE(win32_test::PumpUntil([&] { return shown(L"Failed to install") == 1; }, 30000));
            EXPECT_EQ(shown(L"Exit Installer"), 0) << "two questions at once";
            const HWND main_window = window;
            window = windows_titled(L"Failed to install", elevated).front();
            win32_test::Keep(capture_shown_dialog().image, std::string("installer_windows_question_") + sc.name + "_popup");
            window = main_window;
            win32_test::PressKeys("Escape");
            ASSERT_TRUE(win32_test::PumpUntil([&] { return shown(L"Failed to install") == 0; }, 10000));
        }
        EXPECT_TRUE(win32_test::PumpUntil([&] { return shown(L"Exit Installer") == 0; }, 10000))
            << "the question outlives the install";
        const page_picture last = capture_finished_install();
        check_page(last, std::string("installer_windows_question_") + sc.name);
        if (sc.fails) {
            expect_words(last, partial_install, testing::label_look::intro);
            expect_words(last, product_title, testing::label_look::title);
            expect_no_words(last, "Mission Success!", testing::label_look::title);
        } else {
            expect_words(last, "Mission Success!", testing::label_look::title);
            expect_words(last, "QV Pelorin successfully installed.", testing::label_look::intro);
        }
        for (const std::wstring& folder : versions.folders)
            EXPECT_TRUE(testing::read_bytes(folder + L"\\Quorvel\\QVPelorin.aex") == testing::built_plugin());
        EXPECT_EQ(WaitForSingleObject(process(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
            << "the installer closed before FINISH";
        finish();
    }
}

// The keyboard alone: Tab moves the focus in the order of the screen and
// the focused button is drawn with a ring; Return presses the page's main
// button (I AGREE, INSTALL, FINISH); Space unticks the focused version.
TEST_F(InstallerApp, TheKeyboardAloneTakesTheUserThroughEveryStep)
{
    if (win32_test::ExpectedDpi() != 96)
        GTEST_SKIP() << "runs at 96 dots per inch";
    const std::wstring root = testing::fresh_folder(L"installer_app_keyboard");
    registered_versions versions(root);
    ASSERT_NE(start_on_welcome(root), 0u);
    // The ring's top edge over a footer button, in the focus colour.
    const std::uint32_t ring_colour = win32_test::Rgb(0.6f, 0.6f, 0.6f);
    const auto ring = [&](const page_picture& p, int left) {
        int n = 0;
        for (int x = left + 30; x < left + 80; ++x)
            n += win32_test::Near(p.at(x, 570), ring_colour, 30) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(ring(welcome, 504), 0);
    // The licence link of the page, the footer's, then CANCEL.
    win32_test::PressKeys("Tab Tab Tab");
    const page_picture cancel_focused = capture_when([&](const page_picture& p) { return ring(p, 504) > 40; });
    win32_test::Keep(cancel_focused.image, "installer_windows_keyboard_cancel");
    EXPECT_GT(ring(cancel_focused, 504), 40);
    // BACK is disabled: NEXT comes next, and CANCEL loses its ring.
    win32_test::PressKeys("Tab");
    const page_picture next_focused =
        capture_when([&](const page_picture& p) { return ring(p, 814) > 40 && ring(p, 504) == 0; });
    win32_test::Keep(next_focused.image, "installer_windows_keyboard_next");
    EXPECT_GT(ring(next_focused, 814), 40);
    EXPECT_EQ(ring(next_focused, 504), 0);

    win32_test::PressKeys("Return");  // I AGREE: the versions page
    ASSERT_EQ(footer_text_pixels(capture_settled([](const page_picture& p) { return footer_text_pixels(p) == 0; })), 0);
    // The first version on the screen is CC2017, left of CC2015.
    win32_test::PressKeys("Tab space Return");
    const page_picture last = capture_finished_install();
    check_page(last, "installer_windows_keyboard_finished");
    EXPECT_TRUE(testing::read_bytes(versions.folders[0] + L"\\Quorvel\\QVPelorin.aex") == testing::built_plugin());
    EXPECT_FALSE(testing::exists(versions.folders[1] + L"\\Quorvel"));
    win32_test::PressKeys("Return");  // FINISH
    EXPECT_EQ(WaitForSingleObject(process(), 15000), WAIT_OBJECT_0);
}

// One installer at a time: a second one started while the first runs says so
// and ends at OK, the first going on as it was; once the first has gone, by a
// crash here, the next one runs.
TEST_F(InstallerApp, ASecondInstallerSaysAnotherIsRunning)
{
    if (win32_test::ExpectedDpi() != 96)
        GTEST_SKIP() << "runs at 96 dots per inch";
    const std::wstring root = testing::fresh_folder(L"installer_app_second");
    registered_versions versions(root);
    const DWORD first = start_on_welcome(root);
    ASSERT_NE(first, 0u);
    const HANDLE first_process = process();
    const HWND first_window = window;

    const DWORD second = start(root, L"Installer already running");
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    const HANDLE second_process = process();
    win32_test::Keep(capture_shown_dialog().image, "installer_windows_another_running");
    EXPECT_TRUE(windows_titled(L"Installer already running", first).empty());
    win32_test::PressKeys("Return");
    EXPECT_EQ(WaitForSingleObject(second_process, 15000), WAIT_OBJECT_0);
    EXPECT_TRUE(IsWindowVisible(first_window));
    EXPECT_EQ(WaitForSingleObject(first_process, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // The first ends without a word; its lock goes with it.
    ASSERT_TRUE(TerminateProcess(first_process, 3));
    ASSERT_EQ(WaitForSingleObject(first_process, 15000), WAIT_OBJECT_0);
    const DWORD third = start_on_welcome(root);
    ASSERT_NE(third, 0u);
    EXPECT_TRUE(windows_titled(L"Installer already running", third).empty());
    click(504 + 55, 585);
    ASSERT_TRUE(win32_test::PumpUntil([&] { return !windows_titled(L"Exit Installer", third).empty(); }, 10000));
    win32_test::PressKeys("Return");
    EXPECT_EQ(WaitForSingleObject(process(), 15000), WAIT_OBJECT_0);
}

// At 144 dots per inch the window of 1024 by 610 units is 1536 by 915 pixels,
// more than a desktop of 1280 by 800 holds: it is drawn at the highest
// resolution at which it fits the work area, so that its footer buttons are
// on the screen and work. Its pages are kept as pictures.
TEST_F(InstallerApp, At144DpiTheWindowFitsTheWorkAreaAndEveryPageCanBeReached)
{
    if (win32_test::ExpectedDpi() != 144)
        GTEST_SKIP() << "runs at 144 dots per inch alone (run_at_dpi.sh)";
    const std::wstring root = testing::fresh_folder(L"installer_app_144");
    registered_versions versions(root);
    ASSERT_NE(start_on_welcome(root), 0u);

    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    ASSERT_LT(work.bottom - work.top, 915) << "the desktop holds the window at 144 dpi: nothing to fit";
    EXPECT_EQ(win32_test::OutsideWorkArea(window), "");
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_LT(client.right, 1536);
    EXPECT_GT(client.right, 1024);
    EXPECT_NEAR(client.bottom, client.right * 610 / 1024, 1);

    check_page(welcome, "installer_windows_144dpi_welcome");

    // The desktop as the user sees it: the three footer buttons drawn whole
    // inside it, NEXT green, CANCEL and BACK darker than the footer around them.
    Image screen;
    const double scale = client.right / 1024.0;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const auto on_screen = [&](int x, int y) {
        return POINT{origin.x + static_cast<LONG>(x * scale), origin.y + static_cast<LONG>(y * scale)};
    };
    screen = win32_test::CaptureWhen(GetDesktopWindow(), [&](const Image& i) {
        const POINT next = on_screen(899, 585);
        return next.x < i.width && next.y < i.height && win32_test::Near(i.At(next.x, next.y), green, 10);
    });
    SCOPED_TRACE(win32_test::Keep(screen, "installer_windows_144dpi_desktop"));
    const std::uint32_t cancel_colour = win32_test::Rgb(0.141f, 0.141f, 0.141f);
    const std::uint32_t disabled_colour = win32_test::Rgb(0.09f, 0.09f, 0.09f);
    struct button {
        const char* name;
        int left;
        int width;
        std::uint32_t colour;
    };
    for (const button& b : {button{"CANCEL", 504, 110, cancel_colour}, button{"BACK", 644, 110, disabled_colour},
                            button{"NEXT", 814, 170, green}}) {
        SCOPED_TRACE(b.name);
        const POINT top_left = on_screen(b.left, 570);
        const POINT bottom_right = on_screen(b.left + b.width, 600);
        EXPECT_LE(bottom_right.x, static_cast<LONG>(screen.width));
        EXPECT_LE(bottom_right.y, static_cast<LONG>(screen.height));
        EXPECT_LE(bottom_right.y, work.bottom);
        // Samples inside the button, clear of its rounded corners and text.
        for (const POINT unit : {POINT{b.left + 8, 577}, POINT{b.left + b.width - 8, 593}}) {
            const POINT at = on_screen(unit.x, unit.y);
            if (at.x < screen.width && at.y < screen.height)
                EXPECT_TRUE(win32_test::Near(screen.At(at.x, at.y), b.colour, 4)) << std::hex << screen.At(at.x, at.y);
            else
                ADD_FAILURE() << "off the screen at " << at.x << ", " << at.y;
        }
        EXPECT_TRUE(win32_test::Near(screen.At(top_left.x - 3, top_left.y + static_cast<LONG>(15 * scale)),
                                     header_colour, 4));
    }

    // Every page through the footer buttons.
    click(230, 584);
    check_page(capture_when([](const page_picture& p) { return shows_header(p) && footer_text_pixels(p) == 0; }),
               "installer_windows_144dpi_license");
    click(699, 585);
    ASSERT_GT(footer_text_pixels(
                  capture_when([](const page_picture& p) { return shows_header(p) && footer_text_pixels(p) > 50; })),
              50);
    click(899, 585);
    const page_picture versions_page = capture_when(
        [&](const page_picture& p) { return shows_header(p) && footer_text_pixels(p) == 0 && has_content(p); });
    check_page(versions_page, "installer_windows_144dpi_versions");
    // The ticked box of the first version (14 units at the page's left edge,
    // 520 units in) and the unticked Custom box on its line (190 units
    // further): each frame of the box's strip is drawn from its own pixels,
    // so the Custom box shows nothing of the ticked frame below it.
    const auto green_pixels = [&](int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = versions_page.px(top); y < versions_page.px(bottom); ++y)
            for (int x = versions_page.px(left); x < versions_page.px(right); ++x)
                n += win32_test::Near(versions_page.image.At(x, y), green, 40) ? 1 : 0;
        return n;
    };
    // The lowest green at the page's left edge is the box's (the green
    // title is above it).
    int box_bottom = 555;
    while (box_bottom > 64 && green_pixels(524, box_bottom, 529, box_bottom + 1) == 0)
        --box_bottom;
    ASSERT_GT(box_bottom, 64) << "no ticked version box";
    EXPECT_GT(green_pixels(520, box_bottom - 12, 534, box_bottom), 50);
    // The Custom box's border line (the check box's pen) bounds it; inside
    // it every pixel is the unticked frame's own grey, or where the frame's
    // edges fall between pixels a grey between that and the frame's border.
    const std::uint32_t pen = win32_test::Rgb(0.294f, 0.294f, 0.294f);
    const std::uint32_t inside = win32_test::Rgb(0.16f, 0.16f, 0.16f);
    const int darkest = static_cast<int>(inside & 0xff);
    const int lightest = static_cast<int>(win32_test::Rgb(0.3f, 0.3f, 0.3f) & 0xff);
    const Image& page = versions_page.image;
    RECT box{page.width, page.height, -1, -1};
    for (int y = versions_page.px(box_bottom - 16); y < versions_page.px(box_bottom + 3); ++y) {
        for (int x = versions_page.px(708); x < versions_page.px(726); ++x) {
            if (win32_test::Near(page.At(x, y), pen, 3)) {
                box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x),
                       std::max<LONG>(box.bottom, y)};
            }
        }
    }
    ASSERT_GE(box.right - box.left, versions_page.px(12)) << "no unticked Custom box";
    ASSERT_GE(box.bottom - box.top, versions_page.px(12)) << "no unticked Custom box";
    int foreign = 0;
    int not_inside = 0;
    for (int y = box.top + 1; y < box.bottom; ++y) {
        for (int x = box.left + 1; x < box.right; ++x) {
            const std::uint32_t c = page.At(x, y);
            const int r = static_cast<int>(c >> 16), g = static_cast<int>((c >> 8) & 0xff),
                      b = static_cast<int>(c & 0xff);
            const bool grey = std::max({r, g, b}) - std::min({r, g, b}) <= 2;
            foreign += grey && r >= darkest - 2 && r <= lightest + 2 ? 0 : 1;
            // Clear of the edges: the inside alone.
            if (x > box.left + 2 && x < box.right - 2 && y > box.top + 2 && y < box.bottom - 2)
                not_inside += win32_test::Near(c, inside, 2) ? 0 : 1;
        }
    }
    EXPECT_EQ(foreign, 0) << "colours in the unticked Custom box that are not its own";
    EXPECT_EQ(not_inside, 0) << "the unticked Custom box's middle is not its inside colour";
    click(899, 585);
    check_page(capture_finished_install(), "installer_windows_144dpi_installing");
    const std::vector<std::uint8_t> plugin = testing::built_plugin();
    for (const std::wstring& folder : versions.folders)
        EXPECT_TRUE(testing::read_bytes(folder + L"\\Quorvel\\QVPelorin.aex") == plugin);
    finish();
}

}  // namespace
}  // namespace installer
