#pragma once

#include <string_view>

namespace qvsdk::ui::clipboard {

// Replaces what the system clipboard holds with the text (UTF-8). A
// clipboard that cannot be opened is left as it was. Native layer.
void set(std::string_view text);

}  // namespace qvsdk::ui::clipboard
