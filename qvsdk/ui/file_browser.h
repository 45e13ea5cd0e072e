#pragma once

#include <string_view>

#include "qvsdk/utils/file_path.h"

namespace qvsdk {

namespace ui {
class window;
}

namespace file_browser {

// Lets the user choose a folder in a modal system dialog whose title (the
// confirm button's text on macOS) is given. Returns the folder, or an empty
// path when the user cancelled. The owner and the initial folder may be
// ignored by a system (macOS). Native layer; the Windows body raises
// qv_exception when the dialog cannot be made or shown.
file_path folder_select_dialog(ui::window* owner, std::string_view title, const file_path& initial);

}  // namespace file_browser
}  // namespace qvsdk
