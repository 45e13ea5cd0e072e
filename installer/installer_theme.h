#pragma once

#include "qvsdk/ui/widget_themes.h"

// The installer's dark, green-accented restyling of the toolkit: the 83
// entries InstallerUI::SetupTheme makes the application's override table.
qvsdk::ui::theme::style_map BuildInstallerTheme();
