// Apart from window.cpp: a program that never wraps a system window never
// pulls in the native layer's wrap.

#include "window.h"

namespace qvsdk::ui {

void window::wrap_native(void* system_window)
{
    native.wrap(system_window, this);
}

}  // namespace qvsdk::ui
