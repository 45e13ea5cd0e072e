#include "handle_exception.h"

#include <iostream>
#include <string>

#include "plugin_constants.h"
#include "qvsdk/utils/strings.h"

void HandleException(const std::exception* exception, PF_InData*) noexcept
{
    try {
        const std::string title = qvsdk::string_format("%s std::exception", QV_PLUGIN_NAME);
        const std::string text =
            exception ? std::string(exception->what())
                      : qvsdk::string_format("%s has encountered an unrecoverable error.",
                                             QV_PLUGIN_NAME);
        // FIXME: shown in a modal message popup once the user-interface toolkit
        // is in; until then the standard log stream carries it.
        std::clog << title << "\n" << text << "\n";
        std::clog.flush();
    } catch (...) {
        // Nothing may cross into the host.
    }
}
