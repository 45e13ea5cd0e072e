/*
 * Gives a fixed non-null marker as the window, with nothing to free.
 */
#include <cstdint>

#include "host_main_window.h"

namespace headless {

HostMainWindow::~HostMainWindow() = default;

void* HostMainWindow::Handle()
{
    return reinterpret_cast<void*>(std::uintptr_t{0x4D41494E});
}

}  // namespace headless
