#pragma once

namespace headless {

// As a host on macOS does before it loads plug-ins: the application object,
// when there is a display to show windows on. Without one nothing is made,
// and a plug-in finds no application (it then writes errors to the log).
// Nothing on Windows, where a host's thread can always show windows.
void StartHostApplication();

}  // namespace headless
