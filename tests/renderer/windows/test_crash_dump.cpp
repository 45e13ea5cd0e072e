// The crash-dump writer on its own: where the dump goes, what its name and
// contents are, what the message says, and that dumps of one second keep
// apart; and the translator, which takes only this module's faults on
// threads that run it, the render thread's among them.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <dbghelp.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qvsdk/utils/strings.h"
#include "src/renderer/fault_translator.h"
#include "src/renderer/renderer_thread.h"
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
        std::string text;
        {
            // Closed before the file is removed: an open file stays.
            std::ifstream file(name.c_str());
            std::getline(file, text);
        }
        EXPECT_EQ(text, "earlier");
        DeleteFileW(name.c_str());
    }
    DeleteFileW(qvsdk::utf8_to_wstring(path).c_str());
    // Nothing of the test is left in the user's Documents.
    earlier.push_back(qvsdk::utf8_to_wstring(path));
    for (const std::wstring& name : earlier)
        EXPECT_EQ(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES) << qvsdk::wstring_to_utf8(name);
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

TEST(CrashDump, TheFileNameIsTheProductTagTheDateTheTimeTheProcessAndTheThread)
{
    SYSTEMTIME when{};
    when.wYear = 2026;
    when.wMonth = 3;
    when.wDay = 9;
    when.wHour = 14;
    when.wMinute = 5;
    when.wSecond = 7;
    EXPECT_EQ(CrashDumpFileName(L"C:\\Logs", when, 1200, 34, 1), L"C:\\Logs\\QV Pelorin_v1.0.63-20260309-140507-1200-34.dmp");
    EXPECT_EQ(CrashDumpFileName(L"C:\\Logs", when, 1200, 34, 2),
              L"C:\\Logs\\QV Pelorin_v1.0.63-20260309-140507-1200-34-2.dmp");
}

// The fault's stream of a minidump file: {thread id, code, address}, or
// nothing when the dump has none.
struct DumpedFault {
    bool present = false;
    ULONG32 thread = 0;
    ULONG32 code = 0;
    ULONG64 address = 0;
};

DumpedFault FaultInDump(const std::wstring& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    DumpedFault found;
    MINIDUMP_HEADER header{};
    if (bytes.size() < sizeof header)
        return found;
    std::memcpy(&header, bytes.data(), sizeof header);
    for (ULONG32 i = 0; i < header.NumberOfStreams; ++i) {
        MINIDUMP_DIRECTORY entry{};
        const std::size_t at = header.StreamDirectoryRva + i * sizeof entry;
        if (at + sizeof entry > bytes.size())
            break;
        std::memcpy(&entry, bytes.data() + at, sizeof entry);
        MINIDUMP_EXCEPTION_STREAM stream{};
        if (entry.StreamType != ExceptionStream || entry.Location.Rva + sizeof stream > bytes.size())
            continue;
        std::memcpy(&stream, bytes.data() + entry.Location.Rva, sizeof stream);
        found = {true, stream.ThreadId, stream.ExceptionRecord.ExceptionCode, stream.ExceptionRecord.ExceptionAddress};
    }
    return found;
}

TEST(CrashDump, TheDumpHoldsTheFaultsCodeAddressAndThread)
{
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
    record.ExceptionAddress = reinterpret_cast<void*>(&FaultInDump);
    CONTEXT context{};
    RtlCaptureContext(&context);
    EXCEPTION_POINTERS pointers{&record, &context};
    std::string message;
    try {
        WriteCrashDump(EXCEPTION_INT_DIVIDE_BY_ZERO, &pointers);
    } catch (const std::runtime_error& failure) {
        message = failure.what();
    }
    ASSERT_EQ(message.compare(0, kAsk.size(), kAsk), 0) << message;
    const std::wstring path = qvsdk::utf8_to_wstring(message.substr(kAsk.size()));
    const DumpedFault fault = FaultInDump(path);
    DeleteFileW(path.c_str());
    ASSERT_TRUE(fault.present);
    EXPECT_EQ(fault.thread, GetCurrentThreadId());
    EXPECT_EQ(fault.code, static_cast<ULONG32>(EXCEPTION_INT_DIVIDE_BY_ZERO));
    EXPECT_EQ(fault.address, reinterpret_cast<ULONG64>(&FaultInDump));

    // Without a fault, a dump of the process alone.
    const std::wstring plain = qvsdk::utf8_to_wstring(MessageOfDump().substr(kAsk.size()));
    EXPECT_EQ(Magic(qvsdk::wstring_to_utf8(plain)), "MDMP");
    EXPECT_FALSE(FaultInDump(plain).present);
    DeleteFileW(plain.c_str());
}

TEST(CrashDump, WithoutADocumentsFolderDumpsGoUnderTheTemporaryFolder)
{
    wchar_t temporary[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temporary);
    std::wstring base = temporary;
    if (!base.empty() && base.back() == L'\\')
        base.pop_back();
    const std::wstring expected = base + L"\\Quorvel\\Error Logs";
    RemoveDirectoryW(expected.c_str());
    RemoveDirectoryW((base + L"\\Quorvel").c_str());

    EXPECT_EQ(CrashDumpFolder(nullptr), expected);
    const DWORD attributes = GetFileAttributesW(expected.c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    RemoveDirectoryW(expected.c_str());
    RemoveDirectoryW((base + L"\\Quorvel").c_str());

    EXPECT_EQ(CrashDumpFolder(L"C:\\users\\someone\\Documents\\"), L"C:\\users\\someone\\Documents\\Quorvel\\Error Logs");
}

// Stands for the host's own handling, in line after the translator: it takes
// this test's faults at kForeignAddress that reach it and resumes the thread
// in a function that throws PassedOn.
struct PassedOn {};
const ULONG_PTR kForeignAddress = 0x18;

[[noreturn]] void ThrowPassedOn()
{
    throw PassedOn{};
}

LONG CALLBACK HostHandler(EXCEPTION_POINTERS* fault)
{
    const EXCEPTION_RECORD& record = *fault->ExceptionRecord;
    if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2 ||
        record.ExceptionInformation[1] != kForeignAddress)
        return EXCEPTION_CONTINUE_SEARCH;
    CONTEXT& context = *fault->ContextRecord;
    context.Rsp -= sizeof(DWORD64);
    *reinterpret_cast<DWORD64*>(context.Rsp) = context.Rip + 1;
    context.Rip = reinterpret_cast<DWORD64>(&ThrowPassedOn);
    return EXCEPTION_CONTINUE_EXECUTION;
}

// Dumps of this process only: other test programs in the same prefix write
// theirs into the same folder meanwhile.
int DumpsInErrorLogs()
{
    WIN32_FIND_DATAW found;
    const std::wstring ours = L"\\*-" + std::to_wstring(GetCurrentProcessId()) + L"-*.dmp";
    const HANDLE search = FindFirstFileW((ErrorLogs() + ours).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do
        ++count;
    while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}

// Only a fault of this module's code, on a thread that holds a translation
// now, becomes an exception with a dump; every other fault reaches the
// handlers after the translator untouched.
TEST(CrashDump, TheTranslatorTakesOnlyThisModulesFaultsOnThreadsThatRunIt)
{
    struct Mark {
        bool& gone;
        ~Mark() { gone = true; }
    };
    enum class outcome { translated, passed_on, handled_by_the_system };
    const auto moduleFault = [] {
        volatile int* volatile nowhere = reinterpret_cast<int*>(kForeignAddress);
        return *nowhere;
    };
    // A fault inside the system's own code, which the system handles itself.
    const auto systemFault = [] { return IsBadReadPtr(reinterpret_cast<void*>(0x10), 4) ? 1 : 0; };
    struct scenario {
        const char* name;
        std::function<int(const std::function<int()>&)> run;
        bool inModule;
        outcome expected;
    };
    const auto held = [](const std::function<int()>& fault) {
        const FaultTranslation translating;
        return fault();
    };
    const auto nested = [](const std::function<int()>& fault) {
        const FaultTranslation outer;
        { const FaultTranslation inner; }
        return fault();
    };
    const auto after = [](const std::function<int()>& fault) {
        { const FaultTranslation translating; }
        return fault();
    };
    const auto never = [](const std::function<int()>& fault) { return fault(); };
    const scenario scenarios[] = {
        {"this module, while translating", held, true, outcome::translated},
        {"this module, under an inner translation that ended", nested, true, outcome::translated},
        {"this module, after the translation ended", after, true, outcome::passed_on},
        {"this module, on a thread that never translated", never, true, outcome::passed_on},
        {"the system, while translating", held, false, outcome::handled_by_the_system},
        {"the system, on a thread that never translated", never, false, outcome::handled_by_the_system},
    };

    const PVOID host = AddVectoredExceptionHandler(0, HostHandler);
    ASSERT_NE(host, nullptr);
    for (const scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        const int dumpsBefore = DumpsInErrorLogs();
        std::string message;
        bool passedOn = false;
        bool markGone = false;
        int answer = -1;
        std::thread worker([&] {
            try {
                Mark mark{markGone};
                answer = s.run(s.inModule ? std::function<int()>(moduleFault) : std::function<int()>(systemFault));
            } catch (const PassedOn&) {
                passedOn = true;
            } catch (const std::exception& failure) {
                message = failure.what();
            }
        });
        worker.join();
        EXPECT_TRUE(markGone);
        switch (s.expected) {
        case outcome::translated:
            ASSERT_EQ(message.compare(0, kAsk.size(), kAsk), 0) << message;
            EXPECT_FALSE(passedOn);
            DeleteFileW(qvsdk::utf8_to_wstring(message.substr(kAsk.size())).c_str());
            break;
        case outcome::passed_on:
            EXPECT_TRUE(passedOn);
            EXPECT_EQ(message, "");
            EXPECT_EQ(DumpsInErrorLogs(), dumpsBefore);
            break;
        case outcome::handled_by_the_system:
            EXPECT_EQ(answer, 1);
            EXPECT_FALSE(passedOn);
            EXPECT_EQ(message, "");
            EXPECT_EQ(DumpsInErrorLogs(), dumpsBefore);
            break;
        }
    }
    RemoveVectoredExceptionHandler(host);
}


// The render thread translates faults for its whole life, steps ahead
// included: a fault in the warm-up ends the worker, and the next operation
// raises it with the dump's message (rather than the renderer running on after
// a memory fault), every later one that message too.
TEST(CrashDump, AFaultInAStepAheadReachesTheNextOperation)
{
    struct idle_renderer {
        void PreRender() {}
    };
    const int dumpsBefore = DumpsInErrorLogs();
    BasicRendererThread<idle_renderer> thread([] { return std::make_unique<idle_renderer>(); },
                                              [](idle_renderer&) {
                                                  volatile int* volatile nowhere =
                                                      reinterpret_cast<int*>(kForeignAddress);
                                                  *nowhere = 1;
                                              });
    thread.StartWarmUp();
    std::string message;
    try {
        thread.PreRender();
        ADD_FAILURE() << "the fault did not reach the operation";
    } catch (const std::runtime_error& failure) {
        message = failure.what();
    }
    ASSERT_EQ(message.compare(0, kAsk.size(), kAsk), 0) << message;
    EXPECT_EQ(DumpsInErrorLogs(), dumpsBefore + 1);
    try {
        thread.PreRender();
        ADD_FAILURE() << "an operation after the fault passed for done";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(failure.what(), message);
    }
    DeleteFileW(qvsdk::utf8_to_wstring(message.substr(kAsk.size())).c_str());
}

}  // namespace
