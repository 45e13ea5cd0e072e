#include "plugin_file_writer.h"

#include "../install_status.h"

#include <utility>

namespace installer {

namespace {

// A file being written under a name of its own: removed when its holder goes,
// unless it has taken its final name.
class temporary_file {
public:
    explicit temporary_file(std::wstring path) : path(std::move(path)) {}
    ~temporary_file()
    {
        if (!kept)
            DeleteFileW(path.c_str());
    }
    temporary_file(const temporary_file&) = delete;
    temporary_file& operator=(const temporary_file&) = delete;

    const wchar_t* name() const { return path.c_str(); }
    void keep() { kept = true; }

private:
    std::wstring path;
    bool kept = false;
};

}  // namespace

std::int32_t write_plugin_file(const std::wstring& target, const void* bytes, DWORD size, const file_calls& calls)
{
    temporary_file temporary(target + L".tmp");
    // No sharing; every write goes through to the disk.
    const HANDLE file = calls.create_file(temporary.name(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A file of that name that could not be opened is not ours to remove.
        temporary.keep();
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
    if (!calls.move_file(temporary.name(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return error_file_not_created;
    temporary.keep();
    return status_installed;
}

}  // namespace installer
