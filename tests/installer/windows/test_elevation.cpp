#include <gtest/gtest.h>

#include <windows.h>

#include "elevation.h"

#include <string>
#include <vector>

namespace installer {
namespace {

const std::wstring own = L"C:\\Downloads\\QV Pelorin Installer.exe";

// A shell that records each request and answers as it is told.
struct recording_shell {
    bool starts = true;
    std::vector<shell_request> requests;

    shell_starter starter()
    {
        return [this](const shell_request& request) {
            requests.push_back(request);
            return starts;
        };
    }
};

TEST(Elevation, TheMarkerAnywhereRunsTheInstallerWithoutAPrompt)
{
    for (const std::wstring line : {L"/UAC", L"\"C:\\setup.exe\" /UAC", L"-x/UACy"}) {
        recording_shell shell;
        int runs = 0;
        EXPECT_EQ(StartInstaller(line, own, shell.starter(), [&] { ++runs; return 0; }), 0);
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(shell.requests.empty());
    }
}

// Where no window can be shown, neither instance ends with 0: the first
// starts no copy, the copy ends with what the installer returned.
TEST(Elevation, WithoutADisplayNeitherInstanceSucceeds)
{
    struct scenario {
        std::wstring line;
        int installer_code;
        int code;
        int runs;
    };
    for (const scenario& s : {scenario{L"", 0, 2, 0}, scenario{L"/UAC", 3, 3, 1}}) {
        recording_shell shell;
        int runs = 0;
        EXPECT_EQ(StartInstaller(s.line, own, shell.starter(), [&] { ++runs; return s.installer_code; },
                                 [] { return false; }),
                  s.code);
        EXPECT_EQ(runs, s.runs);
        EXPECT_TRUE(shell.requests.empty());
    }
}

TEST(Elevation, AnyOtherInstanceAsksOnceForAnElevatedCopyOfItself)
{
    struct scenario {
        std::wstring line;
        bool starts;
        int code;
    };
    // The search is plain and case-sensitive: "/uac" is not the marker.
    for (const scenario& s : {scenario{L"", true, 0}, scenario{L"", false, 1}, scenario{L"/uac", true, 0},
                              scenario{L"/U AC", false, 1}}) {
        recording_shell shell;
        shell.starts = s.starts;
        int runs = 0;
        EXPECT_EQ(StartInstaller(s.line, own, shell.starter(), [&] { ++runs; return 0; }, [] { return true; }), s.code);
        EXPECT_EQ(runs, 0);
        ASSERT_EQ(shell.requests.size(), 1u);
        EXPECT_EQ(shell.requests[0].file, own);
        EXPECT_EQ(shell.requests[0].verb, L"runas");
        EXPECT_EQ(shell.requests[0].parameters, L"/UAC");
    }
}

// The started copy gets the parameters as its command line: it runs the
// installer and starts nothing more.
TEST(Elevation, TheElevatedCopyNeverStartsAnother)
{
    int starts = 0;
    int runs = 0;
    shell_starter start_copy;
    start_copy = [&](const shell_request& request) {
        if (++starts > 3)
            return false;
        EXPECT_EQ(StartInstaller(request.file + L" " + request.parameters, request.file, start_copy, [&] { ++runs; return 0; },
                                 [] { return true; }),
                  0);
        return true;
    };
    EXPECT_EQ(StartInstaller(L"", own, start_copy, [&] { ++runs; return 0; }, [] { return true; }), 0);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(runs, 1);
}

TEST(Elevation, TheOwnProgramFileIsThisProgram)
{
    const std::wstring path = own_program_file();
    EXPECT_NE(path.find(L"test_installer_windows_entry.exe"), std::wstring::npos);
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace installer
