#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace installer {

// What an install has done for one folder. Values of 3 and above are error
// codes; InstallerUI::ErrorMessage gives their texts.
enum install_status : std::int32_t {
    status_nothing_done = 0,
    status_installing = 1,
    status_installed = 2,
    // The codes of the Windows install.
    error_resource_missing = 20,
    error_resource_unloadable = 30,
    error_file_not_created = 40,
    error_file_not_written = 50,
    // The shared data folder could not be made (both installs).
    error_data_folder_failed = 220,
    // The codes of the macOS install; the last also ends a Windows install
    // that failed in an unforeseen way.
    error_rights_refused = 400,
    error_copy_not_started = 401,
    error_plugin_missing = 402,
    error_copy_failed = 403,
    error_folder_unusable = 404,
    error_unexpected = 405,
    // A chosen folder that does not exist (both installs).
    error_folder_missing = 406,
};

// The longest plug-in folder, in bytes of its text, that the macOS install
// takes (404 beyond): every path it makes inside the folder then fits the
// system's path size of 1024 bytes.
constexpr std::size_t longest_plugin_folder = 960;

// The version slots: 0 to 11 hold versions of After Effects, 12 the folder
// the user picks.
constexpr std::size_t version_slot_count = 13;
constexpr std::size_t custom_slot = 12;

// One status per folder of an install, written by the install worker and read
// by the window while the worker runs. The storage is fixed, so it never moves;
// the length is set, and every entry cleared, before a worker starts and only
// while none runs. Entries are single atomic values with relaxed ordering: the
// worker's done flag (stored with release, loaded with acquire) orders them.
class install_statuses {
public:
    static constexpr std::size_t capacity = version_slot_count;

    // No worker may run. More than capacity entries is a programming error.
    void reset(std::size_t length);
    std::size_t size() const { return length; }

    void set(std::size_t index, std::int32_t value);
    std::int32_t get(std::size_t index) const;
    std::vector<std::int32_t> snapshot() const;

private:
    std::array<std::atomic<std::int32_t>, capacity> entries{};
    std::size_t length = 0;
};

}  // namespace installer
