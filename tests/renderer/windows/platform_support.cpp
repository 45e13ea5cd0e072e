/*
 * The context answer is per calling thread; the log answer is fixed.
 */
#include <windows.h>

#include "tests/renderer/platform_support.h"

bool AnyContextCurrent()
{
    return wglGetCurrentContext() != nullptr;
}

bool CompilerLogsGoToStandardOutput()
{
    return false;
}
