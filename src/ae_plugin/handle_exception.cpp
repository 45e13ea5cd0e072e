#include "handle_exception.h"

#include <iostream>

#include "plugin_constants.h"
#include "plugin_dialogs.h"
#include "qvsdk/utils/strings.h"

void WriteErrorToLog(const std::string& title, const std::string& text) noexcept
{
    try {
        std::clog << title << "\n" << text << "\n";
        std::clog.flush();
    } catch (...) {
    }
}

void HandleException(const std::exception* exception, PF_InData* inData) noexcept
{
    std::string title;
    std::string text;
    try {
        title = qvsdk::string_format("%s std::exception", QV_PLUGIN_NAME);
        text = exception ? std::string(exception->what())
                         : qvsdk::string_format("%s has encountered an unrecoverable error.", QV_PLUGIN_NAME);
        ShowErrorPopup(title, text, inData);
    } catch (...) {
        // Nothing may cross into the host; when even the popup fails, the
        // standard log stream still carries the error.
        WriteErrorToLog(title, text);
    }
}
