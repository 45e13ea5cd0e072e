// The host's user-interface thread can always show the plug-in's windows.

#include "modal_dialog.h"

bool CanShowDialogs()
{
    return true;
}
