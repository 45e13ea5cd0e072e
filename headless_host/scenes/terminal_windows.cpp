/*
 * Asks the C runtime whether stdout's descriptor is a character device.
 */
#include <io.h>

#include <cstdio>

#include "scene_runner.h"

namespace headless {

bool StandardOutputIsTerminal()
{
    return _isatty(_fileno(stdout)) != 0;
}

}  // namespace headless
