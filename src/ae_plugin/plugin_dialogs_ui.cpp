// The dialogs over the toolkit, for builds with its native layer.

#include <memory>

#include "about_dialog.h"
#include "handle_exception.h"
#include "modal_dialog.h"
#include "plugin_dialogs.h"
#include "qvsdk/ui/widgets/message_popup.h"

namespace {

// The toolkit window that owns a dialog: on Windows it stands for the host's
// main window, which the modal loop then disables while the dialog is open;
// elsewhere it stands for nothing.
std::unique_ptr<qvsdk::ui::window> MakeDialogOwner(void* hostMainWindow)
{
    auto owner = std::make_unique<qvsdk::ui::window>();
#ifdef _WIN32
    if (hostMainWindow)
        owner->wrap_native(hostMainWindow);
#else
    (void)hostMainWindow;
#endif
    return owner;
}

}  // namespace

void ShowErrorPopup(const std::string& title, const std::string& text, PF_InData* inData)
{
    if (!CanShowDialogs()) {
        WriteErrorToLog(title, text);
        return;
    }
    void* hostMainWindow = nullptr;
#ifdef _WIN32
    if (inData && inData->utils && inData->utils->get_platform_data)
        inData->utils->get_platform_data(inData->effect_ref, PF_PlatData_MAIN_WINDOW, &hostMainWindow);
#else
    (void)inData;
#endif
    const std::unique_ptr<qvsdk::ui::window> owner = MakeDialogOwner(hostMainWindow);
    qvsdk::ui::message_popup popup({360, 200});
    popup.create(owner.get(), title, text, qvsdk::ui::msg_button_type::ok);
    // A message too long for the screen is shown cut; the log keeps it whole.
    if (popup.is_message_cut())
        WriteErrorToLog(title, text);
    RunModalDialog(popup);
}

void ShowAboutBox(void* hostMainWindow)
{
    if (!CanShowDialogs())
        return;
#ifdef _WIN32
    const std::unique_ptr<qvsdk::ui::window> owner = MakeDialogOwner(hostMainWindow);
    AboutDialog dialog(*owner);
#else
    (void)hostMainWindow;
    AboutDialog dialog;
#endif
    RunModalDialog(dialog);
}
