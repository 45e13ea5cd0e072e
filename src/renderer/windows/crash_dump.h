#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Writes a minidump of this process (with its data segments, and the fault
// when pointers are given) into "<documents>\Quorvel\Error Logs" (the
// temporary folder when the shell names no documents folder) and raises
// std::runtime_error whose message asks the user to send it, naming the file.
// A dump of the same second never replaces another: the name takes a number.
// When no dump could be written the message says so and names no file.
// Runs on the faulting thread.
[[noreturn]] void WriteCrashDump(std::uint32_t code, EXCEPTION_POINTERS* pointers);

// The folder dumps go to, "<documents>\Quorvel\Error Logs", or the same under
// the temporary folder without documents; made with any missing parent.
std::wstring CrashDumpFolder(const wchar_t* documents);

// The dump file's name for a moment, the process and the thread, with
// `attempt` > 1 telling it apart from an earlier dump of the same second.
std::wstring CrashDumpFileName(const std::wstring& folder, const SYSTEMTIME& when, unsigned long process,
                               unsigned long thread, int attempt);
