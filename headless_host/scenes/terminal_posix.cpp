/*
 * Asks POSIX whether the standard output descriptor refers to a terminal.
 */
#include <unistd.h>

#include "scene_runner.h"

namespace headless {

bool StandardOutputIsTerminal()
{
    return isatty(STDOUT_FILENO) != 0;
}

}  // namespace headless
