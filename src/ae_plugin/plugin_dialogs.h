#pragma once

#include <string>

#include "ae_records.h"

// The plug-in's two dialogs, each run modally on the calling host thread and
// gone when the call returns. A build without the toolkit's native layer has
// no windows: it writes the error to the standard log stream and shows no
// About box.

// The error popup: a message popup with the title, the text and an OK
// button. On Windows its owner wraps the host's main window, asked anew
// through the input record; on macOS the input record is not used.
void ShowErrorPopup(const std::string& title, const std::string& text, PF_InData* inData);

// The About box, owned on Windows by the host's main window kept at global
// setup; none on macOS.
void ShowAboutBox(void* hostMainWindow);
