// The Windows installer for real under Wine: started plainly, it starts its
// elevated copy, whose window is driven with xdotool through every page and
// installs the plug-in into the versions found in the registry. Each page is
// kept as a picture under the build tree. Skips without a display.

#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <string>
#include <vector>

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

// Two versions of After Effects in the registry, each with a plug-in folder
// of its own; removed at the end.
class registered_versions {
public:
    explicit registered_versions(const std::wstring& root)
    {
        for (const wchar_t* version : {L"13.5", L"14.0"}) {
            const std::wstring folder = root + L"\\AE " + version;
            CreateDirectoryW(folder.c_str(), nullptr);
            folders.push_back(folder + L"\\Plug-ins");
            CreateDirectoryW(folders.back().c_str(), nullptr);
            HKEY key = nullptr;
            const std::wstring path = std::wstring(versions_key) + L"\\" + version;
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr) == ERROR_SUCCESS) {
                const std::wstring& text = folders.back();
                RegSetValueExW(key, L"PluginInstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
                RegCloseKey(key);
            }
            subkeys.push_back(path);
        }
    }
    ~registered_versions()
    {
        for (const std::wstring& path : subkeys) {
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
        }
    }

    std::vector<std::wstring> folders;

private:
    std::vector<std::wstring> subkeys;
};

int windows_titled(const wchar_t* title)
{
    struct search {
        const wchar_t* title;
        int count;
    } s{title, 0};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* found = reinterpret_cast<search*>(data);
            wchar_t text[128] = {};
            GetWindowTextW(window, text, 128);
            if (std::wstring(text) == found->title)
                ++found->count;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.count;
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

// Pixels of text or drawing in the content area: brighter than anything of
// the background picture there.
int bright_pixels(const Image& image, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom && y < image.height; ++y) {
        for (int x = left; x < right && x < image.width; ++x) {
            const std::uint32_t c = image.At(x, y);
            if (((c >> 16) & 0xff) > 0x70 || ((c >> 8) & 0xff) > 0x70 || (c & 0xff) > 0x70)
                ++count;
        }
    }
    return count;
}

// What every page shows: the window's size, the header's colour where
// nothing is drawn on it, text in the content area.
void check_page(const Image& image, const std::string& name)
{
    SCOPED_TRACE(name + ": " + win32_test::Keep(image, "installer_windows_" + name));
    EXPECT_EQ(image.width, 1024);
    EXPECT_EQ(image.height, 610);
    EXPECT_EQ(win32_test::PixelsUnlike(image, 300, 2, 700, 62, header_colour, 4), 0);
    EXPECT_GT(bright_pixels(image, 450, 64, 1024, 560), 400);
}

bool shows_header(const Image& image)
{
    return image.width > 700 && win32_test::Near(image.At(500, 30), header_colour, 4);
}

// The footer sentence shows on the welcome page alone.
int footer_text_pixels(const Image& image)
{
    return win32_test::PixelsUnlike(image, 28, 562, 170, 608, header_colour, 30);
}

class InstallerApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!win32_test::HasDisplay())
            GTEST_SKIP() << "no display: the installer's window runs under Xvfb only";
    }

    // A click at a point of the window's client area.
    void click(int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(window, &p);
        win32_test::ClickAt(p.x, p.y);
    }

    // A copy still running after a failure is ended, so that nothing waits
    // on it.
    void TearDown() override
    {
        if (elevated != nullptr) {
            if (WaitForSingleObject(elevated, 0) == WAIT_TIMEOUT)
                TerminateProcess(elevated, 1);
            CloseHandle(elevated);
        }
    }

    HWND window = nullptr;
    HANDLE elevated = nullptr;
};

TEST_F(InstallerApp, ElevatesOnceThenInstallsThroughEveryPage)
{
    ASSERT_EQ(windows_titled(window_title), 0) << "an installer is running already";
    const std::wstring root = testing::fresh_folder(L"installer_app");
    registered_versions versions(root);

    // Started plainly, the installer starts its elevated copy and ends.
    std::wstring line = L"\"" + std::wstring(QV_INSTALLER_EXE) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION first{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &first));
    CloseHandle(first.hThread);
    ASSERT_EQ(WaitForSingleObject(first.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(first.hProcess, &code);
    CloseHandle(first.hProcess);
    EXPECT_EQ(code, 0u);

    ASSERT_TRUE(win32_test::PumpUntil([&] { return (window = FindWindowW(nullptr, window_title)) != nullptr; }, 30000));
    DWORD elevated_id = 0;
    GetWindowThreadProcessId(window, &elevated_id);
    elevated = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, elevated_id);
    ASSERT_NE(elevated, nullptr);
    // The copy runs the window and starts no other copy.
    EXPECT_EQ(windows_titled(window_title), 1);
    EXPECT_EQ(processes_named(L"QVPelorinInstaller.exe"), 1);

    // Made hidden, then centred and shown by its modal loop.
    ASSERT_TRUE(win32_test::PumpUntil([&] { return IsWindowVisible(window) != FALSE; }, 15000));
    // The first start of the drawing libraries in a fresh prefix is slow.
    const Image welcome = win32_test::CaptureWhen(
        window,
        [](const Image& i) {
            return shows_header(i) && footer_text_pixels(i) > 50 && bright_pixels(i, 450, 64, 1024, 560) > 400;
        },
        30000);
    check_page(welcome, "welcome");
    EXPECT_GT(footer_text_pixels(welcome), 50);

    // The footer link opens the licence; BACK returns to the welcome page.
    click(230, 584);
    const Image license =
        win32_test::CaptureWhen(window, [](const Image& i) { return shows_header(i) && footer_text_pixels(i) == 0; }, 10000);
    check_page(license, "license");
    EXPECT_EQ(footer_text_pixels(license), 0);
    click(699, 585);
    ASSERT_GT(footer_text_pixels(win32_test::CaptureWhen(
                  window, [](const Image& i) { return shows_header(i) && footer_text_pixels(i) > 50; }, 10000)),
              50);

    // I AGREE: the versions page, with a row per version found.
    click(899, 585);
    const Image versions_page = win32_test::CaptureWhen(
        window, [&](const Image& i) { return shows_header(i) && footer_text_pixels(i) == 0 && i.rgba != license.rgba; },
        10000);
    check_page(versions_page, "versions");
    EXPECT_EQ(footer_text_pixels(versions_page), 0);

    // INSTALL: the installing page, until NEXT reads FINISH (enabled: full
    // green again).
    click(899, 585);
    // The page is taken once it has stayed the same for half a second: the
    // summary is drawn after the buttons change.
    Image previous;
    ULONGLONG same_since = 0;
    const Image installed = win32_test::CaptureWhen(
        window,
        [&](const Image& i) {
            if (i.rgba != previous.rgba)
                same_since = GetTickCount64();
            previous = i;
            return win32_test::Near(i.At(830, 585), green, 10) && bright_pixels(i, 450, 64, 1024, 560) > 400 &&
                   GetTickCount64() - same_since >= 500;
        },
        30000);
    check_page(installed, "installing");
    EXPECT_TRUE(win32_test::Near(installed.At(830, 585), green, 10));

    const std::vector<std::uint8_t> plugin = testing::built_plugin();
    for (const std::wstring& folder : versions.folders)
        EXPECT_TRUE(testing::read_bytes(folder + L"\\Quorvel\\QVPelorin.aex") == plugin);

    // FINISH ends the program.
    click(899, 585);
    EXPECT_EQ(WaitForSingleObject(elevated, 15000), WAIT_OBJECT_0);
}

}  // namespace
}  // namespace installer
