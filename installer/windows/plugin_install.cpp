#include "../system.h"
#include "plugin_file_writer.h"
#include "installer_resources.h"

#include "qvsdk/utils/file_system.h"
#include "qvsdk/utils/qv_assert.h"

#include <cwctype>
#include <string>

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

// "X:\..." or "\\server\...": a path that does not depend on the current
// folder or drive.
bool is_full_path(const std::wstring& text)
{
    const bool drive = text.size() >= 3 && std::iswalpha(text[0]) && text[1] == L':' && text[2] == L'\\';
    return drive || text.rfind(L"\\\\", 0) == 0;
}

std::int32_t install_plugin(HMODULE module, const qvsdk::file_path& folder)
{
    const std::wstring target_folder = System::TargetFolder(folder);
    // One level; a missing parent shows when the file cannot be made.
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
        // A failed folder does not stop the others.
        for (std::size_t i = 0; i < plugin_dirs.size(); ++i) {
            if (plugin_dirs[i].native().empty())
                continue;
            plugin_status.set(i, status_installing);
            plugin_status.set(i, install_plugin(module.get(), plugin_dirs[i]));
        }
        // The shared data folder; never one relative to the current folder
        // when the system names none.
        const qvsdk::file_path& common = install_data_root;
        if (is_full_path(common.native()))
            make_dir(common.append(qvsdk::file_path("Quorvel")));
    } catch (...) {
        FailUnfinished(plugin_dirs);
    }
    done.store(true, std::memory_order_release);
}

}  // namespace installer
