#include "plugin_file_writer.h"

#include "../install_status.h"

namespace installer {

std::int32_t write_plugin_file(const std::wstring& target, const void* bytes, DWORD size, const file_calls& calls)
{
    // No sharing: a host that has the plug-in loaded keeps it from being
    // replaced.
    const HANDLE file =
        calls.create_file(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return error_file_not_created;
    DWORD written = 0;
    // A short write or a failed flush leaves a file the host cannot load.
    const bool whole = calls.write_file(file, bytes, size, &written, nullptr) && written == size &&
                       calls.flush_file_buffers(file);
    const bool closed = CloseHandle(file);
    if (whole && closed)
        return status_installed;
    DeleteFileW(target.c_str());
    return error_file_not_written;
}

}  // namespace installer
