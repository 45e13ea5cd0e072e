#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "install_status.h"
#include "qvsdk/utils/file_path.h"

namespace installer {

// Where the system keeps what the installer reads and writes. The default
// names the real places; tests name folders of their own.
struct system_places {
    // The installer's application bundle; empty: the main bundle.
    qvsdk::file_path bundle;
    // After Effects' list of plug-in folders per version.
    qvsdk::file_path preferences_file;
    // The folder that holds the shared data folder; empty when the system
    // names none.
    std::function<qvsdk::file_path()> common_data_folder;

    static system_places real();
};

// The platform half of the installer: finds the plug-in folders of the
// installed versions of After Effects and installs the plug-in into chosen
// folders on a worker thread.
//
// Threads: FindPluginFolders and BeginInstall run on the UI thread while no
// worker runs. Install runs on one worker at a time, which is then the only
// writer of plugin_status, script_status and done; the UI thread reads them
// meanwhile. done is stored last, with release ordering, on every way out of
// Install; a reader that loads it true with acquire ordering sees every status
// of that run.
class System {
public:
    System();
    explicit System(system_places places);
    ~System();

    // 13 folders indexed by version slot, empty where no version was found;
    // may rename slot 11. Raises qv_exception when the search itself fails.
    std::vector<qvsdk::file_path> FindPluginFolders();

    // Clears done and sizes the status lists, every entry 0, and looks up
    // what the worker needs from the system (the worker itself makes no
    // Objective-C call). Called before each worker starts.
    void BeginInstall(std::size_t plugin_count, std::size_t script_count);

    // The worker's body: one entry of plugin_dirs per status (empty paths are
    // skipped). Never raises; its failures become statuses.
    void Install(const std::vector<qvsdk::file_path>& plugin_dirs, const std::vector<qvsdk::file_path>& script_dirs,
                 const qvsdk::file_path& unused);

    bool IsDone() const { return done.load(std::memory_order_acquire); }

    std::atomic<bool> done{false};
    install_statuses plugin_status;
    install_statuses script_status;
    std::array<std::string, version_slot_count> version_names;

private:
    // Fills install_source and install_data_root (system-specific).
    void LocateInstallSources();
    // The search of FindPluginFolders; a reason in error when it failed.
    void search(std::vector<qvsdk::file_path>& found, std::string& error);

    system_places places;
    // Read by the worker; set by BeginInstall.
    qvsdk::file_path install_source;
    qvsdk::file_path install_data_root;
};

}  // namespace installer
