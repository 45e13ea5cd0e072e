#include "../system.h"
#include "plugin_file_writer.h"
#include "installer_resources.h"

#include "qvsdk/utils/file_system.h"
#include "qvsdk/utils/qv_assert.h"

#include <string>
#include <string_view>

namespace installer {

namespace {

// The module whose resources hold the plug-in: the running program, or a
// program file loaded for its resources alone.
class resource_module {
public:
    explicit resource_module(const qvsdk::file_path& file)
    {
        if (file.native().empty()) {
            module = GetModuleHandleW(nullptr);
        } else {
            module = LoadLibraryExW(file.native().c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
            loaded = module != nullptr;
        }
    }
    ~resource_module()
    {
        if (loaded)
            FreeLibrary(module);
    }
    resource_module(const resource_module&) = delete;
    resource_module& operator=(const resource_module&) = delete;

    // Null when the file could not be loaded.
    HMODULE get() const { return module; }

private:
    HMODULE module = nullptr;
    bool loaded = false;
};

bool is_separator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// "X:\..." or "\\server\share...": a path that names its drive or server and
// so does not depend on the current folder or drive. Relative, drive-relative
// ("X:folder"), rooted ("\folder") and empty paths are not.
bool is_full_path(std::wstring_view text)
{
    const bool drive_letter = text.size() >= 3 && ((text[0] >= L'A' && text[0] <= L'Z') ||
                                                   (text[0] >= L'a' && text[0] <= L'z'));
    if (drive_letter && text[1] == L':' && is_separator(text[2]))
        return true;
    if (text.size() < 5 || !is_separator(text[0]) || !is_separator(text[1]) || is_separator(text[2]))
        return false;
    const std::size_t share = text.find_first_of(L"\\/", 2);
    return share != std::wstring_view::npos && share + 1 < text.size() && !is_separator(text[share + 1]);
}

std::int32_t install_plugin(HMODULE module, const qvsdk::file_path& folder)
{
    // A folder named relative to the current folder or drive would put the
    // plug-in wherever the installer happens to run.
    if (!is_full_path(folder.native()))
        return error_file_not_created;
    // The plug-in folder is After Effects' own: it is never made here.
    if (GetFileAttributesW(folder.native().c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD reason = GetLastError();
        if (reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND)
            return error_folder_missing;
    }
    const std::wstring target_folder = System::TargetFolder(folder);
    // One level, inside the plug-in folder.
    CreateDirectoryW(target_folder.c_str(), nullptr);
    const std::wstring target = target_folder + L"\\QVPelorin.aex";

    const HRSRC found = module != nullptr ? FindResourceW(module, MAKEINTRESOURCEW(QV_PLUGIN_RESOURCE), RT_RCDATA)
                                          : nullptr;
    if (found == nullptr)
        return error_resource_missing;
    const HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr)
        return error_resource_unloadable;
    return write_plugin_file(target, bytes, SizeofResource(module, found));
}

}  // namespace

std::wstring System::TargetFolder(const qvsdk::file_path& folder)
{
    return folder.native() + L"\\Quorvel";
}

void System::LocateInstallSources()
{
    install_source = places.bundle;
    install_data_root = places.common_data_folder ? places.common_data_folder() : qvsdk::file_path();
}

void System::Install(const std::vector<qvsdk::file_path>& plugin_dirs, const std::vector<qvsdk::file_path>&,
                     const qvsdk::file_path&)
{
    QV_ASSERT(plugin_dirs.size() == plugin_status.size());
    try {
        const resource_module module(install_source);
        // A failed folder does not stop the others; a stop request does,
        // once the folder being written is done.
        bool stopped = false;
        for (std::size_t i = 0; i < plugin_dirs.size(); ++i) {
            if (plugin_dirs[i].native().empty())
                continue;
            if (StopRequested()) {
                stopped = true;
                break;
            }
            plugin_status.set(i, status_installing);
            plugin_status.set(i, install_plugin(module.get(), plugin_dirs[i]));
        }
        // The shared data folder, once every chosen folder was gone through:
        // a stop during the last one has nothing left to stop, and the
        // plug-ins in place need the folder. Never one relative to the
        // current folder when the system names none.
        const qvsdk::file_path& common = install_data_root;
        if (!stopped && is_full_path(common.native())) {
            // A file in its place is no folder: make_dir fails then.
            const bool made = make_dir(common.append(qvsdk::file_path("Quorvel")));
            data_folder_status.store(made ? status_installed : error_data_folder_failed, std::memory_order_relaxed);
        }
    } catch (...) {
        FailUnfinished(plugin_dirs);
    }
    done.store(true, std::memory_order_release);
}

}  // namespace installer
