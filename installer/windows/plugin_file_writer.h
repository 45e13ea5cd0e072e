#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace installer {

// The system calls that write the plug-in file; tests put their own between.
struct file_calls {
    decltype(&::CreateFileW) create_file = &::CreateFileW;
    decltype(&::WriteFile) write_file = &::WriteFile;
    decltype(&::FlushFileBuffers) flush_file_buffers = &::FlushFileBuffers;
};

// Writes the bytes as the file at target, replacing any file there. Returns
// status_installed only when every byte was written and flushed to the disk;
// error_file_not_created when the file cannot be made, error_file_not_written
// when it cannot be written whole (and then it is removed).
std::int32_t write_plugin_file(const std::wstring& target, const void* bytes, DWORD size,
                               const file_calls& calls = file_calls());

}  // namespace installer
