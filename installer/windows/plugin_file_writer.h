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
    decltype(&::MoveFileExW) move_file = &::MoveFileExW;
};

// Writes the bytes as the file at target, replacing any file there. The
// bytes go to a temporary file beside target (its name followed by ".tmp"),
// which then takes target's name in one step; on any failure the file that
// was at target is left as it was and the temporary is removed.
// Returns status_installed only when every byte was written and flushed to
// the disk and the file took its name; error_file_not_created when the
// temporary cannot be made or cannot replace target (a host holding the old
// file keeps it), error_file_not_written when it cannot be written whole.
std::int32_t write_plugin_file(const std::wstring& target, const void* bytes, DWORD size,
                               const file_calls& calls = file_calls());

}  // namespace installer
