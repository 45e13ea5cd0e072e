#pragma once

#include "qvsdk/utils/file_path.h"

namespace installer {

// The path of a resource of the installer's bundle (the main bundle when the
// bundle path is empty); empty when it has none. Never raises.
qvsdk::file_path find_bundle_resource(const qvsdk::file_path& bundle, const char* name, const char* type);

}  // namespace installer
