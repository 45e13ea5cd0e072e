// Stands in for the system's link opening in the widget tests: the link is
// written down, no browser starts. Linked before the utilities library, whose
// own open_link is then never pulled in.

#include "widget_test_support.h"
#include "qvsdk/utils/file_system.h"

namespace qvsdk {

namespace ui::testing {

std::vector<std::string>& opened_links()
{
    static std::vector<std::string> links;
    return links;
}

bool& links_refused()
{
    static bool refused = false;
    return refused;
}

}  // namespace ui::testing

bool file_shell::open_link(std::string_view url)
{
    if (ui::testing::links_refused())
        return false;
    ui::testing::opened_links().emplace_back(url);
    return true;
}

}  // namespace qvsdk
