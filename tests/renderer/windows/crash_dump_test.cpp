// The crash-dump writer on its own: where the dump goes, what the message
// says, and that dumps of one second keep apart.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qvsdk/utils/strings.h"
#include "src/renderer/fault_translator.h"
#include "src/renderer/windows/crash_dump.h"

namespace {

const std::string kAsk = "Please compress the following file and contact support (support@quorvel.com):\n\n";

std::wstring ErrorLogs()
{
    wchar_t documents[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents);
    return std::wstring(documents) + L"\\Quorvel\\Error Logs";
}

std::string MessageOfDump()
{
    try {
        WriteCrashDump(EXCEPTION_ACCESS_VIOLATION, nullptr);
    } catch (const std::runtime_error& failure) {
        return failure.what();
    }
    return "returned";
}

std::string Magic(const std::string& path)
{
    std::ifstream file(qvsdk::utf8_to_wstring(path).c_str(), std::ios::binary);
    char bytes[4] = {};
    file.read(bytes, 4);
    return std::string(bytes, 4);
}

TEST(CrashDump, TheMessageNamesADumpInTheErrorLogsFolderOfTheDocuments)
{
    const std::string message = MessageOfDump();
    ASSERT_EQ(message.compare(0, kAsk.size(), kAsk), 0) << message;
    const std::string path = message.substr(kAsk.size());
    const std::string folder = qvsdk::wstring_to_utf8(ErrorLogs()) + "\\";
    ASSERT_EQ(path.compare(0, folder.size(), folder), 0) << path;

    // <product>_v1.0.63-<yyyymmdd>-<hhmmss>-<process>-<thread>.dmp
    const std::string name = path.substr(folder.size());
    unsigned date = 0, time = 0;
    unsigned long process = 0, thread = 0;
    char tail[8] = {};
    ASSERT_EQ(std::sscanf(name.c_str(), "QV Pelorin_v1.0.63-%8u-%6u-%lu-%lu%4s", &date, &time, &process, &thread,
                          tail),
              5)
        << name;
    EXPECT_EQ(std::string(tail), ".dmp");
    EXPECT_EQ(process, GetCurrentProcessId());
    EXPECT_EQ(thread, GetCurrentThreadId());
    EXPECT_EQ(Magic(path), "MDMP");
    DeleteFileW(qvsdk::utf8_to_wstring(path).c_str());
}

// A dump here takes seconds under Wine, so the dumps that came first in the
// same second are stood in for by files of their names, for every second the
// dump may fall into.
TEST(CrashDump, ADumpOfASecondThatHasOneAlreadyKeepsBothFiles)
{
    std::vector<std::wstring> earlier;
    SYSTEMTIME moment;
    GetLocalTime(&moment);
    FILETIME start;
    SystemTimeToFileTime(&moment, &start);
    for (int second = 0; second < 30; ++second) {
        ULARGE_INTEGER at{};
        at.LowPart = start.dwLowDateTime;
        at.HighPart = start.dwHighDateTime;
        at.QuadPart += static_cast<ULONGLONG>(second) * 10000000ULL;
        const FILETIME shifted{at.LowPart, at.HighPart};
        SYSTEMTIME when;
        FileTimeToSystemTime(&shifted, &when);
        earlier.push_back(CrashDumpFileName(ErrorLogs(), when, GetCurrentProcessId(), GetCurrentThreadId(), 1));
        std::ofstream(earlier.back().c_str()) << "earlier";
    }

    const std::string path = MessageOfDump().substr(kAsk.size());
    EXPECT_EQ(Magic(path), "MDMP");
    EXPECT_EQ(path.compare(path.size() - 6, 6, "-2.dmp"), 0) << path;
    for (const std::wstring& name : earlier) {
        std::ifstream file(name.c_str());
        std::string text;
        std::getline(file, text);
        EXPECT_EQ(text, "earlier");
        DeleteFileW(name.c_str());
    }
    DeleteFileW(qvsdk::utf8_to_wstring(path).c_str());
}

TEST(CrashDump, WithoutAPlaceForTheDumpTheMessageNamesNoFile)
{
    // A file where the folder should be: no dump can be made there.
    const std::wstring folder = ErrorLogs();
    const std::wstring aside = folder + L" aside";
    MoveFileW(folder.c_str(), aside.c_str());
    CloseHandle(CreateFileW(folder.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));

    const std::string message = MessageOfDump();

    DeleteFileW(folder.c_str());
    MoveFileW(aside.c_str(), folder.c_str());
    EXPECT_EQ(message,
              "A hardware fault occurred and no crash dump could be written. Please contact support "
              "(support@quorvel.com).");
}

// A fault on a thread with the translator becomes an exception there; the
// faulting frame's objects are destroyed on the way out.
TEST(CrashDump, AFaultOnATranslatingThreadBecomesAnExceptionAndUnwindsItsFrame)
{
    struct Mark {
        bool& gone;
        ~Mark() { gone = true; }
    };
    std::string message;
    bool markGone = false;
    std::thread worker([&] {
        InstallFaultTranslator();
        try {
            Mark mark{markGone};
            volatile int* volatile nowhere = nullptr;
            *nowhere = 1;
        } catch (const std::exception& failure) {
            message = failure.what();
        }
    });
    worker.join();
    ASSERT_EQ(message.compare(0, kAsk.size(), kAsk), 0) << message;
    EXPECT_TRUE(markGone);
    DeleteFileW(qvsdk::utf8_to_wstring(message.substr(kAsk.size())).c_str());
}

}  // namespace
