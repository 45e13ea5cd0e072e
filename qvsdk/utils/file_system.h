#pragma once

#include "file_path.h"

#include <cstdint>
#include <string_view>

// Free file functions. They report failure by returning false and never raise.
// Removing, copying and measuring a tree never follow a symbolic link to a
// folder: a link is handled as a link.

#if defined(_WIN32)
#define QV_FILE_EXPORT
#else
#define QV_FILE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Makes the folder and every missing parent.
QV_FILE_EXPORT bool make_dir(const qvsdk::file_path& path);

#ifndef _WIN32
// Removes the folder and everything in it; nothing outside it is touched. True
// when the folder itself was removed.
QV_FILE_EXPORT bool remove_dir(const qvsdk::file_path& path);
QV_FILE_EXPORT bool remove_file(const qvsdk::file_path& path);
// Copies one regular file's bytes, creating or emptying the destination.
QV_FILE_EXPORT bool copy_file(const qvsdk::file_path& source, const qvsdk::file_path& destination);
// Copies the source folder into the destination folder (as destination/leaf of
// source). Links inside are copied as links. False when anything was not copied.
QV_FILE_EXPORT bool copy_dir(const qvsdk::file_path& source, const qvsdk::file_path& destination);
// Times are seconds since 1970-01-01 UTC.
QV_FILE_EXPORT bool set_file_dates(const qvsdk::file_path& path, std::int64_t creation_time,
                                   std::int64_t modification_time);
#endif

}  // extern "C"

namespace qvsdk {

// Selects a data folder.
enum class path_type : int {
    configured = 0,  // an environment variable or a property list may name it
    user = 1,
    shared = 2,
};

// Each data folder is empty when the system names none.
file_path get_common_data_path();

#ifndef _WIN32
file_path get_user_data_path();
file_path get_docs_data_path();
file_path get_common_data_path(std::string_view environment_variable, path_type type);
file_path get_docs_data_path(std::string_view file_name, std::string_view environment_variable,
                             path_type type);
#endif

namespace file_shell {

// Hands the link to the system's default handler; false when it is no link
// or the system did not take it.
bool open_link(std::string_view url);

#ifndef _WIN32
// Reveals the entry in the system's file browser; false when the system did
// not. The flag has no use here.
bool show_in_explorer(const file_path& path, bool flag);
#endif

}  // namespace file_shell

}  // namespace qvsdk
