// The folder dialog on Win32: the system's file-open dialog choosing folders
// of the file system. COM is initialised on the thread by its toolkit window.

#include "qvsdk/ui/file_browser.h"

#include <windows.h>
#include <shobjidl.h>

#include "com_ptr.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/utils/qv_exception.h"
#include "qvsdk/utils/strings.h"
#include "windows_platform.h"

namespace qvsdk::file_browser {

namespace {

// Text the shell allocated.
struct shell_text {
    // CoTaskMemFree accepts null, so this also holds when the text was never filled in.
    ~shell_text() { CoTaskMemFree(text); }
    PWSTR text = nullptr;
};

}  // namespace

// Returns an empty path when the user cancels; every other failure that prevents a choice throws a
// qv_exception.
file_path folder_select_dialog(ui::window* owner, std::string_view title, const file_path& initial)
{
    ui::com_ptr<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(dialog.put()))))
        throw qv_exception("unable to create the folder \"select\" dialog box");

    FILEOPENDIALOGOPTIONS options = 0;
    const std::wstring caption = utf8_to_wstring(title);
    // The dialog's present options are read first and added to, so its defaults stay set.
    // FOS_FORCEFILESYSTEM limits the choice to items with a real path, which the SIGDN_FILESYSPATH
    // request below depends on.
    if (FAILED(dialog->GetOptions(&options)) ||
        FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM)) ||
        FAILED(dialog->SetTitle(caption.c_str())))
        throw qv_exception("unable to setup the folder \"select\" dialog box");

    // The starting folder is only a convenience: if it can't be resolved, for instance because it
    // was deleted, the dialog opens where the system chooses.
    if (!initial.native().empty()) {
        ui::com_ptr<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(initial.native().c_str(), nullptr, IID_IShellItem,
                                                  reinterpret_cast<void**>(folder.put()))))
            dialog->SetFolder(folder.get());
    }

    const HWND parent = owner != nullptr ? owner->get_native_window().get_platform().handle() : nullptr;
    // Show is modal and returns only once the dialog is closed.
    const HRESULT shown = dialog->Show(parent);
    // Cancelling arrives as a failure code, so it must be tested before FAILED or it would throw.
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED))
        return {};
    if (FAILED(shown))
        throw qv_exception("unable to display the folder \"select\" dialog box");

    ui::com_ptr<IShellItem> chosen;
    if (FAILED(dialog->GetResult(chosen.put())))
        throw qv_exception("unable to retrieve the selection from the folder \"select\" dialog box");
    shell_text path;
    if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path.text)) || path.text == nullptr)
        throw qv_exception("unable to retrieve a result from the folder \"select\" dialog box");
    // The wide constructor turns "/" into "\".
    return file_path(std::wstring_view(path.text));
}

}  // namespace qvsdk::file_browser
