#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "install_status.h"
#include "instance_lock.h"
#include "qvsdk/utils/file_path.h"

namespace installer {

// Where the system keeps what the installer reads and writes. The default
// names the real places; tests name folders of their own.
struct system_places {
    // What holds the installer's resources: its application bundle (macOS)
    // or program file (Windows); empty: the running installer's own.
    qvsdk::file_path bundle;
    // After Effects' list of plug-in folders per version: a preferences file
    // (macOS), a registry key under HKEY_LOCAL_MACHINE (Windows).
    qvsdk::file_path preferences_file;
    std::string versions_key;
    // The folder that holds the shared data folder; empty when the system
    // names none.
    std::function<qvsdk::file_path()> common_data_folder;
    // What one installer at a time holds, shared by every user: a lock file
    // (macOS), the name of a mutex (Windows); empty: no lock.
    qvsdk::file_path instance_lock;
    // Why a look-up of the system's folders failed, the usual folder taken in
    // its place; FindPluginFolders reports it. Empty when none failed.
    std::string lookup_failure;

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

    // Takes the lock that lets one installer run at a time, held while this
    // object lives: false when another installer holds it. Called by the
    // window before it shows anything.
    bool TakeInstallerLock();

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

    // Windows: the folder that receives the plug-in inside a plug-in folder,
    // the folder's text followed by "\Quorvel" whatever it ends with.
    static std::wstring TargetFolder(const qvsdk::file_path& folder);

    bool IsDone() const { return done.load(std::memory_order_acquire); }

    // Asks the running Install to stop: it finishes the folder it works on
    // and starts no other. The shared data folder is made only when no chosen
    // folder was left unstarted, so a stop during the last folder still makes
    // it. Any thread; cleared by BeginInstall.
    void RequestStop() { stop_requested.store(true, std::memory_order_relaxed); }
    bool StopRequested() const { return stop_requested.load(std::memory_order_relaxed); }

    std::atomic<bool> done{false};
    install_statuses plugin_status;
    install_statuses script_status;
    // The shared data folder of the last Install, written before done: 0 not
    // made (the system names none, or the run ended earlier), 2 made, else
    // the code of its failure (error_data_folder_failed).
    std::atomic<std::int32_t> data_folder_status{status_nothing_done};
    std::array<std::string, version_slot_count> version_names;

private:
    // Fills install_source and install_data_root (system-specific).
    void LocateInstallSources();
    // After an unforeseen failure of the worker: whatever was chosen and is
    // not installed has failed, the entry being worked on included.
    void FailUnfinished(const std::vector<qvsdk::file_path>& plugin_dirs);
    // The search of FindPluginFolders; a reason in error when it failed.
    void search(std::vector<qvsdk::file_path>& found, std::string& error);

    system_places places;
    instance_lock lock;
    std::atomic<bool> stop_requested{false};
    // Read by the worker; set by BeginInstall.
    qvsdk::file_path install_source;
    qvsdk::file_path install_data_root;
};

}  // namespace installer
