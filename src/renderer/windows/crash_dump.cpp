/*
 * Turns a fault into a dump file and an exception. WriteCrashDump settles the folder, tries
 * numbered names until it has created a new file, writes the dump there and throws the message
 * meant for the user.
 */
#include "src/renderer/windows/crash_dump.h"

#include <dbghelp.h>
#include <shlobj.h>

#include <cwchar>
#include <stdexcept>

#include "qvsdk/utils/strings.h"

namespace {

// Closes the file when the holder goes.
class FileHandle {
public:
    explicit FileHandle(HANDLE file) : file(file) {}
    ~FileHandle()
    {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE Get() const { return file; }

private:
    HANDLE file;
};

std::wstring Wide(const char* text)
{
    return qvsdk::utf8_to_wstring(text);
}

}  // namespace

std::wstring CrashDumpFolder(const wchar_t* documents)
{
    wchar_t temporary[MAX_PATH + 1] = {};
    if (documents == nullptr) {
        GetTempPathW(MAX_PATH + 1, temporary);
        documents = temporary;
    }
    std::wstring folder = documents;
    // GetTempPathW ends its path with a backslash: "C:\Temp\" is cut to "C:\Temp" so that the name
    // appended next does not double the separator.
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    folder += L"\\Quorvel\\Error Logs";
    // The result is not examined, as a folder that already exists also gives an error code; one
    // that could not be made shows when the dump file is created.
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return folder;
}

std::wstring CrashDumpFileName(const std::wstring& folder, const SYSTEMTIME& when, unsigned long process,
                               unsigned long thread, int attempt)
{
    wchar_t tag[128];
    // QV_CRASH_DUMP_VERSION has to expand to three comma-separated integers, one for each %d.
    std::swprintf(tag, 128, L"%ls_v%d.%d.%d", Wide(QV_CRASH_DUMP_PRODUCT).c_str(), QV_CRASH_DUMP_VERSION);
    wchar_t name[1024];
    // Zero padding keeps the fields at fixed widths: 7:08:09 becomes 070809.
    std::swprintf(name, 1024, L"%ls\\%ls-%04d%02d%02d-%02d%02d%02d-%lu-%lu", folder.c_str(), tag, when.wYear,
                  when.wMonth, when.wDay, when.wHour, when.wMinute, when.wSecond, process, thread);
    std::wstring path = name;
    // Attempt 1 adds nothing, attempt 2 ends the name in "-2.dmp".
    if (attempt > 1)
        path += L"-" + std::to_wstring(attempt);
    return path + L".dmp";
}

void WriteCrashDump(std::uint32_t, EXCEPTION_POINTERS* pointers)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t documents[MAX_PATH] = {};
    const bool named = SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents));
    const std::wstring folder = CrashDumpFolder(named ? documents : nullptr);

    std::wstring path;
    bool written = false;
    bool created = false;
    for (int attempt = 1; attempt <= 100 && !created; ++attempt) {
        path = CrashDumpFileName(folder, now, GetCurrentProcessId(), GetCurrentThreadId(), attempt);
        // CREATE_NEW tests for the name and takes it in one step, so two processes cannot both get
        // it. The holder closes the file at the end of each pass, before the deletion below, which
        // the open handle's share mode would refuse.
        const FileHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.Get() == INVALID_HANDLE_VALUE) {
            // Only a taken name is worth another number; other errors end the search.
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            break;
        }
        // Set before the dump is written, so a failed write ends the loop too.
        created = true;
        // FALSE says that the pointers are addresses in this process.
        MINIDUMP_EXCEPTION_INFORMATION fault{GetCurrentThreadId(), pointers, FALSE};
        written = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file.Get(), MiniDumpWithDataSegs,
                                    pointers ? &fault : nullptr, nullptr, nullptr) != FALSE;
    }
    // A partial dump would only mislead.
    if (created && !written)
        DeleteFileW(path.c_str());

    const std::wstring support = Wide(QV_SUPPORT_ADDRESS);
    const std::wstring message =
        written ? L"Please compress the following file and contact support (" + support + L"):\n\n" + path
                : L"A hardware fault occurred and no crash dump could be written. Please contact support (" +
                      support + L").";
    throw std::runtime_error(qvsdk::wstring_to_utf8(message));
}
