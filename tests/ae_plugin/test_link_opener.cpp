// The test build's link opening: no browser starts; the link goes to the
// standard error stream, where the headless host finds it. Linked before the
// utilities library, whose own open_link is then never pulled in.

#include <cstdio>
#include <string>

#include "qvsdk/utils/file_system.h"

namespace qvsdk {

void file_shell::open_link(std::string_view url)
{
    std::fprintf(stderr, "open_link %.*s\n", static_cast<int>(url.size()), url.data());
    std::fflush(stderr);
}

}  // namespace qvsdk
