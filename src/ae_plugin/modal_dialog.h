#pragma once

#include <cstdint>

#include "qvsdk/ui/window.h"

// Runs the dialog's modal loop on the calling thread until the dialog ends
// it; returns the code it ended with. The plug-in's one place where a dialog
// meets the user (test builds put scripted input here).
std::int32_t RunModalDialog(qvsdk::ui::window& dialog);

// Whether the process can show windows at all: a macOS host without its
// application object (no display) cannot, and errors then go to the log.
bool CanShowDialogs();
