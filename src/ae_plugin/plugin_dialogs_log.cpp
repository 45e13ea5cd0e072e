// The dialogs of a build without the toolkit's native layer: the error goes
// to the standard log stream; there is no About box to show.

#include "handle_exception.h"
#include "plugin_dialogs.h"

void ShowErrorPopup(const std::string& title, const std::string& text, PF_InData*)
{
    WriteErrorToLog(title, text);
}

void ShowAboutBox(void*) {}
