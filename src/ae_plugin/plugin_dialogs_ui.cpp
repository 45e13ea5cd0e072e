// The dialogs over the toolkit, for builds with its native layer.

#include "about_dialog.h"
#include "handle_exception.h"
#include "modal_dialog.h"
#include "plugin_dialogs.h"
#include "qvsdk/ui/widgets/message_popup.h"

void ShowErrorPopup(const std::string& title, const std::string& text, PF_InData*)
{
    if (!CanShowDialogs()) {
        WriteErrorToLog(title, text);
        return;
    }
    // FIXME: on Windows the owner wraps the host's main window (platform data
    // of kind 0 through the input record) once the Win32 layer can wrap a
    // window it did not make; it owns no native window of its own.
    qvsdk::ui::window owner;
    qvsdk::ui::message_popup popup({360, 200});
    popup.create(&owner, title, text, qvsdk::ui::msg_button_type::ok);
    RunModalDialog(popup);
}

void ShowAboutBox(void*)
{
    if (!CanShowDialogs())
        return;
    // FIXME: on Windows the box is owned by a window wrapping the host's main
    // window, as the error popup's owner.
    AboutDialog dialog;
    RunModalDialog(dialog);
}
