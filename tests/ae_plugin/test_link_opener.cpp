// The test build's link opening: no browser starts; the link goes to the
// standard error stream, where the headless host finds it. With QV_TEST_LINK
// set to "refuse" the system takes no link and nothing is written. Linked
// before the utilities library, whose own open_link is then never pulled in.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qvsdk/utils/file_system.h"

namespace qvsdk {

bool file_shell::open_link(std::string_view url)
{
    const char* answer = std::getenv("QV_TEST_LINK");
    if (answer != nullptr && std::strcmp(answer, "refuse") == 0)
        return false;
    std::fprintf(stderr, "open_link %.*s\n", static_cast<int>(url.size()), url.data());
    std::fflush(stderr);
    return true;
}

}  // namespace qvsdk
