#pragma once

#include <dirent.h>

#include <memory>

namespace qvsdk {

struct dir_closer {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

// An open folder listing of the system.
using unique_dir = std::unique_ptr<DIR, dir_closer>;

}  // namespace qvsdk
