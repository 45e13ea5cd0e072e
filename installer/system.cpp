/*
 * Keeps the state of an install run that does not depend on the platform. BeginInstall wipes what
 * the last run left before a worker starts; FailUnfinished settles the statuses of a run that
 * broke off.
 */
#include "system.h"

namespace installer {

System::System() : System(system_places::real()) {}

System::System(system_places where)
    : version_names{"CS3",    "CS4",    "CS5",      "CS55",   "CS6",    "CC",    "CC2014",
                    "CC2015", "CC2015.3", "CC2017", "CC2018", "Other", "Custom"},
      places(std::move(where))
{
    plugin_status.reset(install_statuses::capacity);
}

System::~System() = default;

bool System::TakeInstallerLock()
{
    return lock.take(places.instance_lock);
}

void System::BeginInstall(std::size_t plugin_count, std::size_t script_count)
{
    // Relaxed order is enough: no worker runs yet, and starting one makes these writes visible to
    // it.
    done.store(false, std::memory_order_relaxed);
    stop_requested.store(false, std::memory_order_relaxed);
    data_folder_status.store(status_nothing_done, std::memory_order_relaxed);
    plugin_status.reset(plugin_count);
    script_status.reset(script_count);
    LocateInstallSources();
}

void System::FailUnfinished(const std::vector<qvsdk::file_path>& plugin_dirs)
{
    for (std::size_t i = 0; i < plugin_dirs.size(); ++i) {
        // An empty path was not chosen, so its status stays as it is.
        if (!plugin_dirs[i].native().empty() && plugin_status.get(i) != status_installed)
            plugin_status.set(i, error_unexpected);
    }
}

}  // namespace installer
