#pragma once

#include "file_path.h"

namespace qvsdk {

enum class make_folder_result {
    made_or_exists,  // the folder is there now
    parent_missing,  // a component of its parent does not exist
    failed,
};

// Makes one folder with the system's call; each system has its own body.
make_folder_result make_one_folder(const file_path& path);

}  // namespace qvsdk
