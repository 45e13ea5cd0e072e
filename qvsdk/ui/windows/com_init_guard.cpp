#include <objbase.h>
#include <ole2.h>

#include "windows_platform.h"

namespace qvsdk::ui {

com_init_guard::com_init_guard(kind what)
    : what(what),
      outcome(what == kind::ole ? OleInitialize(nullptr) : CoInitializeEx(nullptr, COINIT_MULTITHREADED))
{
}

com_init_guard::~com_init_guard()
{
    // S_FALSE (already initialised the same way) still counts one use.
    if (outcome == RPC_E_CHANGED_MODE || FAILED(outcome))
        return;
    if (what == kind::ole)
        OleUninitialize();
    else
        CoUninitialize();
}

}  // namespace qvsdk::ui
