#pragma once

#include "unique_dir.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace qvsdk {

struct folder_entry {
    std::string name;
    mode_t mode;  // the entry's own type: a link is not followed
};

// One folder opened by descriptor, so that walks below it work relative to it
// and cannot be redirected by a link swapped in on the way.
class folder_listing {
public:
    // Opens `name` relative to the folder descriptor `parent` (AT_FDCWD for a
    // plain path). With follow_link false a link in place of the folder is not
    // opened and the listing is invalid.
    folder_listing(int parent, const char* name, bool follow_link);

    bool valid() const noexcept { return dir != nullptr; }
    // For calls relative to this folder.
    int fd() const noexcept;

    // The remaining entries without "." and "..", read in full first so that
    // callers may change the folder while going through them. Entries that
    // vanish while being read are left out.
    std::vector<folder_entry> entries();

private:
    unique_dir dir;
};

}  // namespace qvsdk
