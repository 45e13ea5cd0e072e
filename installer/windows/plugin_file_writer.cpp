#include "plugin_file_writer.h"

#include "../install_status.h"
#include "qvsdk/utils/scope_guard.h"

namespace installer {

std::int32_t write_plugin_file(const std::wstring& target, const void* bytes, DWORD size, const file_calls& calls)
{
    // Written under a name of its own, removed unless it takes target's name.
    const std::wstring temporary = target + L".tmp";
    qvsdk::scope_guard remove_temporary([&temporary] { DeleteFileW(temporary.c_str()); });
    // No sharing; every write goes through to the disk.
    const HANDLE file = calls.create_file(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A file of that name that could not be opened is not ours to remove.
        remove_temporary.dismiss();
        return error_file_not_created;
    }
    DWORD written = 0;
    // A short write or a failed flush leaves a file the host cannot load.
    const bool whole = calls.write_file(file, bytes, size, &written, nullptr) && written == size &&
                       calls.flush_file_buffers(file);
    const bool closed = CloseHandle(file);
    if (!whole || !closed)
        return error_file_not_written;
    // One step: until it succeeds the old file stays whole. A host that has
    // the old file open keeps it from being replaced.
    if (!calls.move_file(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return error_file_not_created;
    remove_temporary.dismiss();
    return status_installed;
}

}  // namespace installer
